/*
 * Shifts, lowers and merges 16-bit vertex and face arrays in place, checking every range against
 * the spans passed before touching them and charging the bytes moved to vpc's work count. All
 * three shifts run through one wrapping 16-bit add, so a subtraction is an add of the 16-bit
 * negation. The appends copy n source entries to dst from index on; append_faces also moves each
 * vertex index by offset.
 */
#include "xmshow/render/mesh_arrays.h"

#include "vpc/pc.h"

namespace xmshow {

object_vertices object_b;
object_vertices object_b_second_shape;

namespace {

// Falls 3 per entry to 102 at k = 18, 2 per entry to 52 at k = 43, 1 per entry to 36 at k = 59,
// stays 36 to k = 72, and entry 73 is left 0; k = 20 gives 102 - 4 = 98.
constexpr std::array<std::uint16_t, kDropEntries> make_drop_table() {
  std::array<std::uint16_t, kDropEntries> t{};
  for (int k = 0; k < kDropEntries; ++k) {
    int v = 0;
    if (k <= 18) v = 156 - 3 * k;
    else if (k <= 43) v = 102 - 2 * (k - 18);
    else if (k <= 59) v = 52 - (k - 43);
    else if (k <= 72) v = 36;
    t[k] = static_cast<std::uint16_t>(v);
  }
  return t;
}

// The sum is taken in 64 bits so a large index plus n cannot overflow; n = 0 with index equal to
// size passes.
void check_range(std::int32_t index, std::int32_t n, std::size_t size, const char* routine) {
  require(n >= 0 && index >= 0 && std::int64_t{index} + n <= static_cast<std::int64_t>(size),
          routine, "entries beyond the arrays passed");
}

// Adds the low 16 bits of value to the first n entries, wrapping.
void shift(values array, std::uint16_t add, std::int32_t n, const char* routine) {
  check_range(0, n, array.size(), routine);
  for (std::int32_t i = 0; i < n; ++i) {
    // Wraps: 32767 plus 1 gives -32768.
    array[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(array[i]) + add);
  }
  vpc::work(vpc::Work::memory_byte, sizeof(std::int16_t) * static_cast<std::uint64_t>(n));
}

void append(std::int32_t index, std::int32_t n, values dst, const_values src, const char* routine) {
  check_range(index, n, dst.size(), routine);
  check_range(0, n, src.size(), routine);
  // dst is checked from index and src from 0, so both copies stay in range.
  for (std::int32_t i = 0; i < n; ++i) dst[index + i] = src[i];
  // Charged per array, so append_vertices counts 6n bytes.
  vpc::work(vpc::Work::memory_byte, sizeof(std::int16_t) * static_cast<std::uint64_t>(n));
}

}  // namespace

const std::array<std::uint16_t, kDropEntries> drop_table = make_drop_table();

void add_to_array(values array, std::int32_t value, std::int32_t n) {
  shift(array, static_cast<std::uint16_t>(value), n, "add_to_array");
}

void subtract_from_array(values array, std::int32_t value, std::int32_t n) {
  // Negated in 16 bits: the full 32-bit range of value is accepted.
  shift(array, static_cast<std::uint16_t>(0u - static_cast<std::uint32_t>(value)), n,
        "subtract_from_array");
}

void subtract_table_value(values array, std::int32_t index, std::int32_t n) {
  require(index >= 0 && index < kDropEntries, "subtract_table_value", "index outside 0-73");
  // Entry 0 (156) becomes an add of 65380, the same as subtracting 156 in 16 bits.
  shift(array, static_cast<std::uint16_t>(0u - drop_table[index]), n, "subtract_table_value");
}

void append_vertices(std::int32_t index, std::int32_t n, values dst_x, const_values src_x,
                     values dst_y, const_values src_y, values dst_z, const_values src_z) {
  append(index, n, dst_x, src_x, "append_vertices");
  append(index, n, dst_y, src_y, "append_vertices");
  append(index, n, dst_z, src_z, "append_vertices");
}

void append_faces(std::int32_t offset, std::int32_t n, std::int32_t index,
                  std::span<face_record> dst, std::span<const face_record> src) {
  check_range(index, n, dst.size(), "append_faces");
  check_range(0, n, src.size(), "append_faces");
  // offset is cut to 16 bits and each index sum wraps the same way.
  const auto add = static_cast<std::uint16_t>(offset);
  for (std::int32_t i = 0; i < n; ++i) {
    const face_record& f = src[i];
    dst[index + i] = face_record{static_cast<std::uint16_t>(f.first + add),
                                 static_cast<std::uint16_t>(f.second + add),
                                 static_cast<std::uint16_t>(f.third + add), f.slot};
  }
  vpc::work(vpc::Work::memory_byte, sizeof(face_record) * static_cast<std::uint64_t>(n));
}

void append_uv(std::int32_t index, std::int32_t n, values dst_u, const_values src_u, values dst_v,
               const_values src_v) {
  append(index, n, dst_u, src_u, "append_uv");
  append(index, n, dst_v, src_v, "append_uv");
}

void restore_object() {
  object_b = object_b_second_shape;
  // Six arrays of 400 entries, 4800 bytes.
  vpc::work(vpc::Work::memory_byte, sizeof object_b);
}

}  // namespace xmshow
