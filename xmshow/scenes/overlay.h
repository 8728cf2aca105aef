// Laying the render buffer over DOS block 0: a 320x200 window of the render buffer, read
// linearly from an offset, is copied onto the block with colour 0 transparent, and the render
// buffer is then cleared for the next frame.
#pragma once
#include <cstdint>

namespace xmshow {

// For r = 0..199, c = 0..319: render buffer byte offset + 420 r + c, when not 0, to block 0
// byte 320 r + c. A window past column 419 runs on into the next render-buffer row; positions
// past the buffer's last byte count as 0. Afterwards the whole render buffer is 0.
void overlay_renderbuf(std::uint32_t offset);

}  // namespace xmshow
