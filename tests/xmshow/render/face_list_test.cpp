#include "xmshow/render/face_list.h"

#include <gtest/gtest.h>

#include <vector>

#include "vpc/core/fault.h"

namespace {

using namespace xmshow;

// A small scene: vertex columns, rows and depths, and faces over them.
struct Scene {
  std::vector<std::int16_t> sx, sy, z;
  std::vector<face_record> faces;

  std::uint16_t vertex(std::int16_t x, std::int16_t y, std::int16_t depth = 0) {
    sx.push_back(x);
    sy.push_back(y);
    z.push_back(depth);
    return static_cast<std::uint16_t>(sx.size() - 1);
  }
  // A face that passes the back-face test (counter-clockwise on the screen) near (x, y).
  void front_face(std::int16_t x, std::int16_t y, std::int16_t depth) {
    const auto a = vertex(x, y, depth), b = vertex(x, static_cast<std::int16_t>(y + 10), depth),
               c = vertex(static_cast<std::int16_t>(x + 10), y, depth);
    faces.push_back({a, b, c, 0});
  }
  int nverts() const { return static_cast<int>(sx.size()); }
  int nfaces() const { return static_cast<int>(faces.size()); }
};

using Builder = void (*)(const_values, face_span, std::span<visible_face>, const_values,
                         const_values, std::int32_t, std::int32_t);

std::vector<int> build(Builder b, const Scene& s, std::vector<visible_face>& out) {
  b(s.z, s.faces, out, s.sx, s.sy, s.nfaces(), s.nverts());
  std::vector<int> order;
  const int count = b == build_face_list_tex ? visible_face_count_tex : visible_face_count;
  for (int k = 0; k < count; ++k) order.push_back(out[k].face);
  return order;
}

std::vector<int> build(Builder b, const Scene& s) {
  std::vector<visible_face> out(64);
  return build(b, s, out);
}

TEST(FaceList, EmptyResultLeavesTheListUntouched) {
  Scene s;
  const auto a = s.vertex(0, 0), b = s.vertex(10, 0), c = s.vertex(0, 10);
  s.faces.push_back({a, b, c, 0});  // clockwise: d = -100
  std::vector<visible_face> out(4, visible_face{0xBEEF, 77});
  visible_face_count = 9;
  EXPECT_TRUE(build(build_face_list, s, out).empty());
  EXPECT_EQ(visible_face_count, 0);
  EXPECT_EQ(out[0].face, 0xBEEF);
  EXPECT_EQ(out[0].key, 77);
}

TEST(FaceList, BackFaceTestKeepsCounterClockwiseOnly) {
  Scene s;
  const auto a = s.vertex(0, 0), b = s.vertex(10, 0), c = s.vertex(0, 10);
  s.faces.push_back({a, b, c, 0});  // d = -100: dropped
  s.faces.push_back({a, c, b, 0});  // d = 100: kept
  const auto p = s.vertex(0, 5), q = s.vertex(5, 5), r = s.vertex(9, 5);
  s.faces.push_back({p, q, r, 0});  // on one line: d = 0
  EXPECT_EQ(build(build_face_list, s), (std::vector<int>{1}));
  EXPECT_EQ(build(build_face_list_unclipped, s), (std::vector<int>{1}));
  EXPECT_EQ(build(build_face_list_tex, s), (std::vector<int>{1}));
  EXPECT_EQ(build(build_face_list_nocull, s).size(), 3u);
  EXPECT_EQ(build(build_face_list_all, s).size(), 3u);
}

TEST(FaceList, BoundsTestDropsFacesWithAnyVertexOutsideTheBuffer) {
  struct Case {
    std::int16_t x, y;
    bool kept;
  };
  const Case cases[] = {{0, 150, true},   {419, 150, true}, {210, 0, true},   {210, 299, true},
                        {-1, 150, false}, {420, 150, false}, {210, -1, false}, {210, 300, false}};
  for (const Case& c : cases) {
    Scene s;
    // Two vertices well inside and the third at the tested point (no back-face test here).
    const auto a = s.vertex(200, 140), b = s.vertex(c.x, c.y), d = s.vertex(220, 160);
    s.faces.push_back({a, b, d, 0});
    EXPECT_EQ(build(build_face_list_nocull, s).size(), c.kept ? 1u : 0u) << c.x << "," << c.y;
    // Without the bounds test the face stays.
    EXPECT_EQ(build(build_face_list_all, s).size(), 1u);
  }
}

TEST(FaceList, TextureFamilyDropsFacesOutsideTheTexture) {
  struct Case {
    std::int16_t x, y;
    bool kept;
  };
  const Case cases[] = {{0, 100, true},   {255, 100, true}, {100, 255, true},
                        {256, 100, false}, {-1, 100, false}, {100, 256, false}};
  for (const Case& c : cases) {
    Scene s;
    const auto a = s.vertex(100, 100), b = s.vertex(c.x, c.y), d = s.vertex(120, 120);
    s.faces.push_back({a, b, d, 0});
    s.faces.push_back({a, d, b, 0});
    EXPECT_EQ(build(build_face_list_tex, s).size(), c.kept ? 1u : 0u) << c.x << "," << c.y;
  }
}

TEST(FaceList, PaintsFarthestFirst) {
  // Keys 30, -5, 12 for faces 0, 1, 2 (each key is three equal z values).
  Scene s;
  s.front_face(10, 10, 10);
  s.front_face(30, 10, 0);
  s.z[3] = -5;
  s.front_face(50, 10, 4);
  EXPECT_EQ(build(build_face_list, s), (std::vector<int>{1, 2, 0}));
  // The sort itself leaves the nearest first; the list is written out from its end.
  EXPECT_EQ(sort_buffer[0].face, 0);
  EXPECT_EQ(sort_buffer[1].face, 2);
  EXPECT_EQ(sort_buffer[2].face, 1);
  EXPECT_EQ(build(build_face_list_reversed, s), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(build(build_face_list_tex, s), (std::vector<int>{1, 2, 0}));

  // The first face that passes is sorted like every other: keys -5, 30, 12.
  Scene t;
  t.front_face(10, 10, 0);
  t.z[0] = -5, t.z[1] = 0, t.z[2] = 0;
  t.front_face(30, 10, 10);
  t.front_face(50, 10, 4);
  EXPECT_EQ(build(build_face_list, t), (std::vector<int>{0, 2, 1}));
}

TEST(FaceList, EqualKeysAreWrittenOutInReverseOfTheirSortedOrder) {
  // Three faces of key 15: the sort leaves them as faces 2, 1, 0, and the list is that order
  // read from its end, as for every key.
  Scene s;
  for (int i = 0; i < 3; ++i) s.front_face(static_cast<std::int16_t>(10 + 20 * i), 10, 5);
  for (const Builder b : {build_face_list, build_face_list_reversed, build_face_list_nocull}) {
    EXPECT_EQ(build(b, s), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(sort_buffer[0].face, 2);
    EXPECT_EQ(sort_buffer[2].face, 0);
  }
  EXPECT_EQ(build(build_face_list_tex, s), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(sort_buffer_tex[0].face, 2);
}

TEST(FaceList, NearerFaceIsPaintedLast) {
  // Two faces over the same pixels: the one with the larger z (nearer the eye) comes last.
  Scene s;
  s.front_face(100, 100, -200);
  s.front_face(100, 100, 200);
  s.front_face(100, 100, 0);
  EXPECT_EQ(build(build_face_list, s), (std::vector<int>{0, 2, 1}));
}

TEST(FaceList, KeyIsTheSumOfThreeDepthsIn16Bits) {
  Scene s;
  s.front_face(10, 10, -12000);  // -36000 wraps to 29536
  s.front_face(30, 10, 9000);    // 27000
  std::vector<visible_face> out(4);
  EXPECT_EQ(build(build_face_list, s, out), (std::vector<int>{1, 0}));
  EXPECT_EQ(out[1].key, 29536);
}

TEST(SortFacesByDepth, EqualKeysEndWhereTheProcedureLeavesThem) {
  struct Case {
    std::vector<std::int16_t> keys;
    std::vector<int> faces;  // after the sort
  };
  const Case cases[] = {
      {{5, 5, 5}, {2, 1, 0}},
      {{3, 1, 3, 2}, {2, 0, 3, 1}},
      {{7}, {0}},
  };
  for (const Case& c : cases) {
    std::vector<visible_face> v;
    for (std::size_t i = 0; i < c.keys.size(); ++i) {
      v.push_back({static_cast<std::uint16_t>(i), c.keys[i]});
    }
    sort_faces_by_depth(v.data(), 0, static_cast<int>(v.size()) - 1);
    std::vector<int> faces;
    for (const visible_face& e : v) faces.push_back(e.face);
    EXPECT_EQ(faces, c.faces);
  }
}

TEST(FaceList, TextureFamilyKeepsItsOwnStateAndRoomFor1048Faces) {
  Scene big;
  big.front_face(10, 10, 0);
  for (int i = 1; i < 1100; ++i) big.faces.push_back(big.faces[0]);
  Scene small;
  small.front_face(10, 10, 0);
  build(build_face_list, small);
  ASSERT_EQ(visible_face_count, 1);

  std::vector<visible_face> out(1200, visible_face{0xBEEF, 0});
  build_face_list_tex(big.z, big.faces, out, big.sx, big.sy, big.nfaces(), big.nverts());
  EXPECT_EQ(visible_face_count_tex, kMaxTexVertices);
  EXPECT_EQ(out[kMaxTexVertices].face, 0xBEEF);
  EXPECT_EQ(visible_face_count, 1);  // the render-buffer family is undisturbed
}

TEST(FaceList, InconsistentArgumentsFault) {
  Scene s;
  s.front_face(10, 10, 0);
  std::vector<visible_face> out(4), none;
  EXPECT_THROW(build_face_list(s.z, s.faces, out, s.sx, s.sy, 2, s.nverts()), vpc::Fault);
  EXPECT_THROW(build_face_list(s.z, s.faces, out, s.sx, s.sy, 1, 2), vpc::Fault);
  EXPECT_THROW(build_face_list(s.z, s.faces, none, s.sx, s.sy, 1, 3), vpc::Fault);
  s.faces[0].third = 7;  // names a vertex that does not exist
  EXPECT_THROW(build_face_list(s.z, s.faces, out, s.sx, s.sy, 1, 3), vpc::Fault);
}

}  // namespace
