// The kit's error codes (sound_error_code in soundkit.h) and their messages.
#pragma once

namespace vpc::soundkit {

// The message for a code; unknown codes give "Undefined error".
const char* error_message(int code);

}  // namespace vpc::soundkit
