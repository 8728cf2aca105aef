// The object part's own state: the scene and object numbers last applied (255 at every entry,
// so that the first frame applies both).
#pragma once
#include <cstdint>

namespace modshow {

extern std::int32_t lastscene;
extern std::int32_t lastobj;

}  // namespace modshow
