// The fault a program gets for a BIOS, DOS or DPMI function this machine does not provide.
#pragma once
#include <cstdint>
#include <string_view>

namespace vpc {

// "INT 21h function 3Ch (create file) is not provided by this machine"; `what` may be empty.
[[noreturn]] void unsupported(std::uint8_t vector, std::uint16_t function, int digits,
                              std::string_view what = {});

}  // namespace vpc
