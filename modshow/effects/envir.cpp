/*
 * Holds the object renderer's shared state and its work for each frame. changeview and
 * changenormals run the model's vertices and normals through one three-angle transform into the
 * view arrays. sort files each face by the summed depth of its three vertices into the bucket
 * table. drawfaces walks that table, loads each face's screen points and texture coordinates,
 * taken from its normals, into the triangle filler's globals and calls trian. drawfaces reads
 * whatever sort and changenormals last left, so skipping either draws stale data.
 */
#include "modshow/effects/envir.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "modshow/effects/retrace.h"
#include "modshow/effects/shared.h"
#include "modshow/effects/turn.h"
#include "vpc/pc.h"

namespace modshow {

std::array<std::int16_t, kMaxVertices> objx, objy, objz, objnx, objny, objnz;
std::array<face4, kMaxFaces> objfaces;
std::int32_t vcount = 0, fcount = 0;
std::int32_t KA = 0, KB = 0, KG = 0;
std::int32_t sx = 0, sy = 0, sz = 0;
std::int16_t tx = 160, ty = 100;
std::array<std::int16_t, kMaxVertices> viewx, viewy, viewz, viewnx, viewny, viewnz;
std::array<std::uint32_t, 65536> bucket;
std::array<std::uint8_t, kFrameWidth * kFrameRows> objframe;
// Both stay null until reset_envir or a scene change sets them, and drawpoints and drawfaces copy
// from curback, so one of those must run before any drawing.
const std::uint8_t* curpal = nullptr;
const std::uint8_t* curback = nullptr;

namespace {

// Only the 200 shown rows: the background copy never refills the hidden margin rows, so whatever
// was drawn into them stays.
constexpr int kShownBytes = 64000;
constexpr int kDotRowsBias = 400;

// Entry k is round(255 x f(2 pi k / 256)): k = 64 gives cos 0 and sin 255.
std::array<std::int32_t, 256> trig(double (*f)(double)) {
  std::array<std::int32_t, 256> t{};
  for (int k = 0; k < 256; ++k)
    t[static_cast<std::size_t>(k)] =
        static_cast<std::int32_t>(std::lround(255.0 * f(2.0 * std::numbers::pi * k / 256.0)));
  return t;
}

std::array<std::int32_t, 1000> build_dotrows() {
  std::array<std::int32_t, 1000> t{};
  for (int i = 0; i < 1000; ++i) {
    const int row = i - kDotRowsBias;
    // Entry 400 is row 0 at offset 0; entry 399 (row -1) and entry 601 (row 201) both give row
    // 200's offset.
    t[static_cast<std::size_t>(i)] = row >= 0 && row <= 200 ? row * kFrameWidth : 200 * kFrameWidth;
  }
  return t;
}

const std::array<std::int32_t, 256> kCos = trig([](double a) { return std::cos(a); });
const std::array<std::int32_t, 256> kSin = trig([](double a) { return std::sin(a); });
const std::array<std::int32_t, 1000> kDotRows = build_dotrows();

// The mask wraps any angle into the table: 256 reads entry 0, -1 reads entry 255.
std::int32_t cosof(std::int32_t k) { return kCos[static_cast<std::size_t>(k & 0xFF)]; }
std::int32_t sinof(std::int32_t k) { return kSin[static_cast<std::size_t>(k & 0xFF)]; }

// The four steps of both transforms: turn about x by KA, about y by KB, about z by KG, place.
void transform(const std::array<std::int16_t, kMaxVertices>& x,
               const std::array<std::int16_t, kMaxVertices>& y,
               const std::array<std::int16_t, kMaxVertices>& z, std::int32_t scx,
               std::int32_t scy, std::int32_t scz, std::array<std::int16_t, kMaxVertices>& ox,
               std::array<std::int16_t, kMaxVertices>& oy,
               std::array<std::int16_t, kMaxVertices>& oz) {
  const std::int32_t ca = cosof(KA), sa = sinof(KA);
  const std::int32_t cb = cosof(KB), sb = sinof(KB);
  const std::int32_t cg = cosof(KG), sg = sinof(KG);
  const int n = vcount < kMaxVertices ? vcount : kMaxVertices;
  for (int i = 0; i < n; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const turned t = turn_ab(x[k], y[k], z[k], scx, scy, scz, ca, sa, cb, sb);
    // The turn about z by KG is applied here to turn_ab's results; the >> 14 rescales the products
    // before tx and ty place the origin, and depth gets no offset.
    ox[k] = lo16(wadd(wsub(wmul(t.x2, cg), wmul(t.y1, sg)) >> 14, tx));
    oy[k] = lo16(wadd(wadd(wmul(t.x2, sg), wmul(t.y1, cg)) >> 14, ty));
    oz[k] = lo16(t.z2 >> 14);
  }
}

// A texture coordinate of mode 3: (trunc(r / c) + 128) mod 256, and 0 for c = 0.
std::int32_t ratio(std::int32_t r, std::int32_t c) {
  // E.g. r = 300, c = 100 gives 3 + 128 = 131; r = -50, c = 100 truncates to 0 and gives 128.
  const std::int32_t qt = c == 0 ? 128 : r / c;
  return (qt + 128) & 0xFF;
}

}  // namespace

void drawfaces(int mode) {
  std::memcpy(objframe_screen(), curback, kShownBytes);
  vpc::work(vpc::Work::memory_byte, kShownBytes);
  trianwork = {};
  std::uint64_t drawn = 0;
  std::int32_t* const xs[3] = {&X1, &X2, &X3};
  std::int32_t* const ys[3] = {&Y1, &Y2, &Y3};
  std::int32_t* const us[3] = {&TX1, &TX2, &TX3};
  std::int32_t* const vs[3] = {&TY1, &TY2, &TY3};
  // A higher key means a smaller depth sum, which is farther, so going from key 255 down to 0
  // paints far to near and nearer faces overwrite farther ones.
  for (int key = kBuckets - 1; key >= 0; --key) {
    // Within a bucket the last face entered is drawn first.
    for (auto j = bucket[static_cast<std::size_t>(key)]; j >= 1; --j) {
      const std::uint32_t f = bucket[j * kBuckets + static_cast<std::uint32_t>(key)];
      const face4& fc = objfaces[f];
      const std::int32_t vert[3] = {fc.a, fc.b, fc.c};
      int away = 0;
      for (int k = 0; k < 3; ++k) {
        const auto v = static_cast<std::size_t>(vert[k]);
        std::int16_t p = viewnx[v], q = viewny[v], r = viewnz[v];
        // A normal facing away is flipped before its coordinates are taken, and counted for
        // culling.
        if (r < 0) {
          p = lo16(-p);
          q = lo16(-q);
          r = lo16(-r);
          ++away;
        }
        *xs[k] = viewx[v];
        *ys[k] = viewy[v];
        if (mode == 3) {
          *us[k] = ratio(r, p);
          *vs[k] = ratio(r, q);
        } else {
          *us[k] = p & 0xFF;
          *vs[k] = q & 0xFF;
        }
      }
      // Mode 1 draws every face; modes 2 and 3 skip a face only when all three vertex normals
      // point away.
      if (mode != 1 && away == 3) continue;
      trian();
      ++drawn;
    }
  }
  vpc::work(vpc::Work::face_drawn, drawn);
  if (mode == 3) vpc::work(vpc::Work::ratio_divided, 6 * drawn);
  vpc::work(vpc::Work::trian_row, trianwork.spans);
  vpc::work(vpc::Work::trian_pixel, trianwork.pixels);
}

const std::array<std::int32_t, 256>& costab = kCos;
const std::array<std::int32_t, 256>& sintab = kSin;
const std::array<std::int32_t, 1000>& dotrows = kDotRows;

std::uint8_t* objframe_screen() { return objframe.data() + kFrameMarginRows * kFrameWidth; }

void changeview() {
  transform(objx, objy, objz, sx, sy, sz, viewx, viewy, viewz);
  vpc::work(vpc::Work::object_point_turned, static_cast<std::uint64_t>(vcount));
}

void changenormals() {
  transform(objnx, objny, objnz, nsx, nsy, nsz, viewnx, viewny, viewnz);
  vpc::work(vpc::Work::object_point_turned, static_cast<std::uint64_t>(vcount));
}

void sort() {
  // Only the counts in row 0 are cleared; entries from older frames above a count are never read.
  for (int k = 0; k < kBuckets; ++k) bucket[static_cast<std::size_t>(k)] = 0;
  const int n = fcount < kMaxFaces ? fcount : kMaxFaces;
  for (int f = 0; f < n; ++f) {
    const face4& fc = objfaces[static_cast<std::size_t>(f)];
    const std::int16_t sum = lo16(viewz[static_cast<std::size_t>(fc.a)] +
                                  viewz[static_cast<std::size_t>(fc.b)] +
                                  viewz[static_cast<std::size_t>(fc.c)]);
    // E.g. a depth sum of 100 gives key 128 - 25 = 103; sums of 600 or -600 give -22 or 278, out
    // of range, so the face is not drawn.
    std::int32_t key = lo16(128 - (sum >> 2));
    if (key < 0 || key >= kBuckets) continue;
    // A full bucket hands the face on to the next key, key 255 to key 0.
    int tries = 0;
    while (bucket[static_cast<std::size_t>(key)] == kBucketDepth && tries++ < kBuckets)
      key = (key + 1) & 0xFF;
    auto& count = bucket[static_cast<std::size_t>(key)];
    // Every bucket is full, so the face is dropped.
    if (count == kBucketDepth) continue;
    ++count;
    // Row count (1..255) at column key: at most 255 x 256 + 255 = 65535, the table's last entry.
    bucket[count * kBuckets + static_cast<std::uint32_t>(key)] = static_cast<std::uint32_t>(f);
  }
  vpc::work(vpc::Work::face_bucketed, static_cast<std::uint64_t>(n));
}

void showfaces() {
  drawfaces(1);
  showframe();
}
void showfacesculled() {
  drawfaces(2);
  showframe();
}
void showfacesratio() {
  drawfaces(3);
  showframe();
}

void showpoints() {
  drawpoints();
  showframe();
}

void drawpoints() {
  std::uint8_t* const screen = objframe_screen();
  std::memcpy(screen, curback, kShownBytes);
  vpc::work(vpc::Work::memory_byte, kShownBytes);
  // Offsets relative to the first shown row that still fall inside objframe, hidden rows included.
  constexpr std::int32_t kLow = -kFrameMarginRows * kFrameWidth;
  constexpr std::int32_t kHigh = (200 + kFrameMarginRows) * kFrameWidth;
  const int n = vcount < kMaxVertices ? vcount : kMaxVertices;
  for (int i = 0; i < n; ++i) {
    const int r = viewy[static_cast<std::size_t>(i)] + kDotRowsBias;
    // Rows beyond the table go to hidden row 200 like every other row off the screen.
    const std::int32_t rowoff = r >= 0 && r < 1000 ? kDotRows[static_cast<std::size_t>(r)]
                                                   : 200 * kFrameWidth;
    const std::int32_t off = rowoff + viewx[static_cast<std::size_t>(i)];
    // A column past the row's end lands in the next row; anything outside objframe is dropped.
    if (off >= kLow && off < kHigh) screen[off] = kDotColour;
  }
  vpc::work(vpc::Work::object_dot, static_cast<std::uint64_t>(n));
}

void showframe() {
  wait_retrace_start();
  vpc::vga_write_block(0, objframe_screen(), kShownBytes);
  vpc::frame_presented();
}

void putpalette() { write_dac({curpal, static_cast<std::size_t>(kScenePaletteBytes)}); }

void reset_envir() {
  objx = objy = objz = objnx = objny = objnz = {};
  objfaces = {};
  vcount = fcount = 0;
  KA = KB = KG = 0;
  sx = sy = sz = 0;
  tx = 160;
  ty = 100;
  viewx = viewy = viewz = viewnx = viewny = viewnz = {};
  bucket = {};
  objframe = {};
  // Scene 0's palette and picture, so drawing after a reset always has a background.
  curpal = scenetab[0].palette;
  curback = scenetab[0].background;
}

}  // namespace modshow
