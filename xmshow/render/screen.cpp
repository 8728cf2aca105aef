// The mode 13h screen side of the render buffer: the mode switch and the present.
#include <cstring>

#include "vpc/pc.h"
#include "xmshow/render/render_buffer.h"

namespace xmshow {

void present_renderbuf() {
  for (int r = 0; r < kWindowHeight; ++r) {
    vpc::vga_write_block(static_cast<std::uint32_t>(r * kWindowWidth),
                         render_buffer + kWindowOffset + r * kRenderWidth, kWindowWidth);
  }
  vpc::frame_presented();
  std::memset(render_buffer, 0, sizeof render_buffer);
  // The window's bytes are charged by the VGA; the clear is plain memory.
  vpc::work(vpc::Work::memory_byte, sizeof render_buffer);
}

void set_mode13() {
  vpc::Regs r;
  r.set_ax(0x0013);
  vpc::int86(0x10, r);
}

}  // namespace xmshow
