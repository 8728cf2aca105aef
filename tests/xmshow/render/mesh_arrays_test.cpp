/*
 * Checks the 16-bit array helpers, the lift-table subtract, the routines that append vertex,
 * texture-coordinate and face data behind a start index, and restore_object, which puts the second
 * shape into object_b. Each test builds small vectors, calls one routine and compares exact
 * results, including wrap in 16 bits and faults on indices out of range.
 */
#include "xmshow/render/mesh_arrays.h"

#include <gtest/gtest.h>

#include <vector>

#include "vpc/core/fault.h"

namespace {

using namespace xmshow;

TEST(MeshArrays, AddAndSubtractWrapIn16BitsOverTheFirstN) {
  std::vector<std::int16_t> a{-32768, 5, 32767, 9};
  // The count of 3 stops before the last element, so 9 stays; -32768 plus -1 wraps to 32767.
  add_to_array(a, -1, 3);
  EXPECT_EQ(a, (std::vector<std::int16_t>{32767, 4, 32766, 9}));
  subtract_from_array(a, -1, 2);
  EXPECT_EQ(a, (std::vector<std::int16_t>{-32768, 5, 32766, 9}));
  // 65538 has low 16 bits 2, so -32768 + 2 gives -32766.
  add_to_array(a, 65536 + 2, 1);  // only the low 16 bits count
  EXPECT_EQ(a[0], -32766);
}

TEST(MeshArrays, OnlyTheLow16BitsOfTheValueCountOverTheWhole32BitRange) {
  struct Case {
    std::int32_t value;
    std::int16_t after_add, after_subtract;  // applied to 100
  };
  // INT32_MAX has low 16 bits 0xFFFF, which is -1 as a 16-bit value, so adding gives 99 and
  // subtracting gives 101.
  const Case cases[] = {
      {INT32_MIN, 100, 100},         // low 16 bits 0
      {INT32_MAX, 99, 101},          // low 16 bits -1
      {65536 + 3, 103, 97},
      {-65536 - 3, 97, 103},
  };
  for (const Case& c : cases) {
    std::vector<std::int16_t> a{100}, b{100};
    add_to_array(a, c.value, 1);
    subtract_from_array(b, c.value, 1);
    EXPECT_EQ(a[0], c.after_add) << c.value;
    EXPECT_EQ(b[0], c.after_subtract) << c.value;
  }
}

TEST(MeshArrays, DropTableLiftsFrom156DownToNothing) {
  struct Entry {
    int index, value;
  };
  // Pairs of table index and the value the test expects to be subtracted; 73 is the last valid
  // index, since 74 faults.
  const Entry entries[] = {{0, 156}, {1, 153}, {18, 102}, {19, 100}, {43, 52},
                           {44, 51}, {59, 36}, {60, 36},  {72, 36},  {73, 0}};
  for (const Entry& e : entries) {
    std::vector<std::int16_t> a{200, -10};
    subtract_table_value(a, e.index, 2);
    EXPECT_EQ(a[0], 200 - e.value) << e.index;
    EXPECT_EQ(a[1], -10 - e.value) << e.index;
  }
  std::vector<std::int16_t> a{0};
  EXPECT_THROW(subtract_table_value(a, 74, 1), vpc::Fault);
  EXPECT_THROW(subtract_table_value(a, -1, 1), vpc::Fault);
}

TEST(MeshArrays, AppendsLandBehindTheIndex) {
  const std::vector<std::int16_t> x{1, 2}, y{3, 4}, z{5, 6};
  std::vector<std::int16_t> dx(4, 0), dy(4, 0), dz(4, 0);
  // The first argument is the start index and the second the count, so the two source values land
  // at indices 2 and 3.
  append_vertices(2, 2, dx, x, dy, y, dz, z);
  EXPECT_EQ(dx, (std::vector<std::int16_t>{0, 0, 1, 2}));
  EXPECT_EQ(dz, (std::vector<std::int16_t>{0, 0, 5, 6}));
  std::vector<std::int16_t> du(3, 0), dv(3, 0);
  append_uv(1, 2, du, x, dv, y);
  EXPECT_EQ(du, (std::vector<std::int16_t>{0, 1, 2}));
  EXPECT_EQ(dv, (std::vector<std::int16_t>{0, 3, 4}));
  // A start of 2 plus a count of 2 runs past the three-element destination.
  EXPECT_THROW(append_uv(2, 2, du, x, dv, y), vpc::Fault);

  const std::vector<face_record> src{{1, 0, 19, 1}, {65535, 2, 3, 4}};
  std::vector<face_record> dst(3, face_record{9, 9, 9, 9});
  // Offset 436 is added to each of the three vertex indices, count 2, start 1; the slot is copied
  // unchanged.
  append_faces(436, 2, 1, dst, src);
  EXPECT_EQ(dst[0].first, 9);
  EXPECT_EQ(dst[1].first, 437);
  EXPECT_EQ(dst[1].second, 436);
  EXPECT_EQ(dst[1].third, 455);
  EXPECT_EQ(dst[1].slot, 1);
  EXPECT_EQ(dst[2].first, 435);  // 16-bit addition
  EXPECT_EQ(dst[2].slot, 4);
}

TEST(MeshArrays, RestoreObjectGivesTheSecondShapeForGood) {
  for (int i = 0; i < kObjectBVertices; ++i) {
    object_b.x[i] = static_cast<std::int16_t>(i);
    object_b.nz[i] = 1;
    object_b_second_shape.x[i] = static_cast<std::int16_t>(-i);
    object_b_second_shape.nz[i] = static_cast<std::int16_t>(i * 3);
  }
  restore_object();
  const object_vertices after_first = object_b;
  // A second call gives the same result, so restoring does not alternate between shapes.
  restore_object();
  for (int i = 0; i < kObjectBVertices; ++i) {
    EXPECT_EQ(object_b.x[i], -i);
    EXPECT_EQ(object_b.nz[i], i * 3);
    EXPECT_EQ(object_b.x[i], after_first.x[i]);
  }
}

}  // namespace
