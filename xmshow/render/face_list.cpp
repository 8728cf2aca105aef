#include "xmshow/render/face_list.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vpc/pc.h"

namespace xmshow {

visible_face sort_buffer[kMaxFaces];
std::uint16_t visible_face_count;
std::uint16_t clip_flags[kMaxVertices];
visible_face sort_buffer_tex[kMaxTexVertices];
std::uint16_t visible_face_count_tex;
visible_face face_list_buffer[kFaceListEntries];

namespace {

// Working copies of the caller's arrays, taken once at the start of a build.
std::int16_t work_x[kMaxVertices], work_y[kMaxVertices], work_z[kMaxVertices];
std::int16_t work_x_tex[kMaxTexVertices], work_y_tex[kMaxTexVertices], work_z_tex[kMaxTexVertices];
std::uint16_t clip_flags_tex[kMaxTexVertices];

struct Family {
  visible_face* sorted;
  int capacity;  // entries of the sort buffer
  std::uint16_t& count;
  std::int16_t* x;
  std::int16_t* y;
  std::int16_t* z;
  std::uint16_t* flags;
  int max_vertices;
  int width;   // bounds: columns 0..width-1, rows 0..height-1
  int height;
};

Family render_family() {
  return {sort_buffer, kMaxFaces, visible_face_count, work_x, work_y, work_z, clip_flags,
          kMaxVertices, 420, 300};
}

Family texture_family() {
  return {sort_buffer_tex, kMaxTexVertices, visible_face_count_tex, work_x_tex, work_y_tex,
          work_z_tex, clip_flags_tex, kMaxTexVertices, 256, 256};
}

// Where a partition's scans can stop: the positions, ascending, of the keys at or below the
// pivot (the upward scan's stops) and of those at or above it (the downward scan's). A group
// of eight positions is written at once, hence the room past the end.
struct Stops {
  std::uint16_t left[kMaxFaces + 8];
  std::uint16_t right[kMaxFaces + 8];
  int left_count;
  int right_count;
};
Stops stops;

// Partitions of fewer entries are scanned one entry at a time; larger ones from their stops.
constexpr int kListedPartition = 8;

#if defined(__SSE2__)
static_assert(std::endian::native == std::endian::little && offsetof(visible_face, key) == 2);

// For each 8-bit lane mask: the lanes (0-7) that are set, 16 bits each from the first, and
// how many there are.
struct alignas(16) LaneList {
  std::uint16_t lanes[8];
};
constexpr std::array<std::uint8_t, 256> kLaneCounts = [] {
  std::array<std::uint8_t, 256> t{};
  for (unsigned mask = 0; mask < 256; ++mask) t[mask] = static_cast<std::uint8_t>(std::popcount(mask));
  return t;
}();
constexpr std::array<LaneList, 256> kLaneLists = [] {
  std::array<LaneList, 256> t{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    int count = 0;
    for (unsigned lane = 0; lane < 8; ++lane) {
      if ((mask >> lane & 1u) != 0) t[mask].lanes[count++] = static_cast<std::uint16_t>(lane);
    }
  }
  return t;
}();

// Appends position base + lane for each set lane of mask, without a branch per lane.
inline void append_lanes(std::uint16_t* list, int& count, unsigned mask, __m128i base) {
  const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kLaneLists[mask].lanes));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(list + count), _mm_add_epi16(lanes, base));
  count += kLaneCounts[mask];
}
#endif

// Lists the stops of v[0..n-1], n <= kMaxFaces.
void find_stops(const visible_face* v, int n, std::int16_t pivot, Stops& s) {
  int left = 0, right = 0;
  int p = 0;
#if defined(__SSE2__)
  // An entry read as a 32-bit little-endian word is key x 65536 + face: key > pivot exactly
  // when the word is above pivot x 65536 + 65535, key < pivot when it is below pivot x 65536.
  const __m128i above = _mm_set1_epi32(std::int32_t{pivot} * 65536 + 65535);
  const __m128i below = _mm_set1_epi32(std::int32_t{pivot} * 65536);
  // One bit per entry of the eight in masks m0 (entries 0-3) and m1 (4-7).
  const auto lanes = [](__m128i m0, __m128i m1) {
    const __m128i words = _mm_packs_epi32(m0, m1);
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_packs_epi16(words, words))) & 0xFFu;
  };
  for (; p + 8 <= n; p += 8) {
    const __m128i w0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + p));
    const __m128i w1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + p + 4));
    const __m128i base = _mm_set1_epi16(static_cast<std::int16_t>(p));
    append_lanes(s.left, left, ~lanes(_mm_cmpgt_epi32(w0, above), _mm_cmpgt_epi32(w1, above)) & 0xFFu, base);
    append_lanes(s.right, right, ~lanes(_mm_cmpgt_epi32(below, w0), _mm_cmpgt_epi32(below, w1)) & 0xFFu, base);
  }
#endif
  for (; p < n; ++p) {
    s.left[left] = static_cast<std::uint16_t>(p);
    left += v[p].key <= pivot;
    s.right[right] = static_cast<std::uint16_t>(p);
    right += v[p].key >= pivot;
  }
  s.left_count = left;
  s.right_count = right;
}

// The Hoare partition of v[0..n-1] worked out from where its scans stop rather than by
// scanning. Between its exchanges the scans only pass entries nothing has moved yet, so the
// k-th exchange pairs the k-th left stop from the start (L_k) with the k-th right stop from
// the end (R_k), as long as L_k <= R_k; the pivot itself is both, so there is at least one
// exchange. After the last one, at L and R, one more pass runs if entries lie between them:
// each scan stops at its next stop inside them, or else at the entry the other scan's last
// exchange left (a stop for it). Scanning from L_(k-1) + 1 to L_k compares L_k - L_(k-1)
// keys, so the comparisons add up to the distance each scan went. Leaves i and j where the
// scans end and returns the comparisons.
std::uint64_t listed_partition(visible_face* v, int n, std::int16_t pivot, int& i, int& j) {
  Stops& s = stops;
  find_stops(v, n, pivot, s);
  const int pairs = std::min(s.left_count, s.right_count);
  const std::uint16_t* right_from_end = s.right + s.right_count - 1;  // R_k is right_from_end[1 - k]
  int k = 0;
  while (k < pairs && s.left[k] <= right_from_end[-k]) {
    std::swap(v[s.left[k]], v[right_from_end[-k]]);
    ++k;
  }
  int l = s.left[k - 1], r = right_from_end[1 - k];
  i = l + 1;
  j = r - 1;
  if (i <= j) {
    // The last pass, which exchanges nothing: its stops are where the scans end.
    const int next_l = k < s.left_count ? s.left[k] : n;
    const int next_r = k < s.right_count ? right_from_end[-k] : -1;
    i = next_l <= r - 1 ? next_l : r;
    j = next_r >= l + 1 ? next_r : l;
    l = i;
    r = j;
  }
  // Each scan went from -1 (or n) to the last place it stopped.
  return static_cast<std::uint64_t>(l + 1 + n - r);
}

// The procedure on a few keys, one at a time: what the small lists below are worked out from.
// Sorts keys[lo..hi] along with their places and returns the comparisons.
template <int N>
constexpr int plain_quicksort(std::array<int, N>& keys, std::array<int, N>& places, int lo, int hi) {
  int compares = 0;
  const int pivot = keys[(lo + hi) / 2];
  int i = lo;
  int j = hi;
  do {
    while (++compares, keys[i] > pivot) ++i;
    while (++compares, pivot > keys[j]) --j;
    if (i <= j) {
      std::swap(keys[i], keys[j]);
      std::swap(places[i], places[j]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (lo < j) compares += plain_quicksort<N>(keys, places, lo, j);
  if (i < hi) compares += plain_quicksort<N>(keys, places, i, hi);
  return compares;
}

// How the procedure leaves N entries depends only on how their keys compare: each pair
// (p, q), p < q, is below (0), equal (1) or above (2), a digit of a base-3 pattern.
template <int N>
inline constexpr int kPairs = N * (N - 1) / 2;

template <int N>
constexpr int power_of_3() {
  int r = 1;
  for (int k = 0; k < kPairs<N>; ++k) r *= 3;
  return r;
}

template <int N>
struct SmallSort {
  std::uint8_t from[N];  // entry t comes from place from[t]
  std::uint8_t compares;
};

template <int N, class Key>
constexpr int pattern(const Key* keys) {
  int result = 0, digit = 1;
  for (int p = 0; p < N; ++p) {
    for (int q = p + 1; q < N; ++q) {
      result += digit * ((keys[p] >= keys[q]) + (keys[p] > keys[q]));
      digit *= 3;
    }
  }
  return result;
}

// Every pattern, found by sorting each list of N keys drawn from 0..N-1 (which shows every
// way N keys can compare).
template <int N>
constexpr std::array<SmallSort<N>, power_of_3<N>()> make_small_sorts() {
  std::array<SmallSort<N>, power_of_3<N>()> table{};
  int combinations = 1;
  for (int k = 0; k < N; ++k) combinations *= N;
  for (int c = 0; c < combinations; ++c) {
    std::array<int, N> keys{}, places{};
    for (int k = 0, rest = c; k < N; ++k, rest /= N) {
      keys[k] = rest % N;
      places[k] = k;
    }
    SmallSort<N>& entry = table[pattern<N>(keys.data())];
    const int compares = plain_quicksort<N>(keys, places, 0, N - 1);
    for (int t = 0; t < N; ++t) entry.from[t] = static_cast<std::uint8_t>(places[t]);
    entry.compares = static_cast<std::uint8_t>(compares);
  }
  return table;
}

template <int N>
inline constexpr auto kSmallSorts = make_small_sorts<N>();

// Sorts v[0..N-1] by table, without a branch on the keys; returns the comparisons.
template <int N>
inline std::uint64_t small_sort(visible_face* v) {
  visible_face entries[N];
  std::int16_t keys[N];
  for (int k = 0; k < N; ++k) {
    entries[k] = v[k];
    keys[k] = v[k].key;
  }
  const SmallSort<N>& s = kSmallSorts<N>[static_cast<std::size_t>(pattern<N>(keys))];
  for (int t = 0; t < N; ++t) v[t] = entries[s.from[t]];
  return s.compares;
}

// Hoare quicksort of entries lo..hi by key, larger keys first. Returns the key comparisons it
// made, the work a sort is charged for.
std::uint64_t quicksort(visible_face* v, int lo, int hi) {
  // The smallest lists, the most numerous, by table.
  switch (hi - lo + 1) {
    case 2: return small_sort<2>(v + lo);
    case 3: return small_sort<3>(v + lo);
    case 4: return small_sort<4>(v + lo);
    default: break;
  }
  std::uint64_t compares = 0;
  const std::int16_t pivot = v[(lo + hi) / 2].key;
  int i = lo;
  int j = hi;
  if (hi - lo + 1 >= kListedPartition && hi - lo + 1 <= kMaxFaces) {
    compares = listed_partition(v + lo, hi - lo + 1, pivot, i, j);
    i += lo;
    j += lo;
  } else {
    do {
      while (++compares, v[i].key > pivot) ++i;
      while (++compares, pivot > v[j].key) --j;
      if (i <= j) {
        std::swap(v[i], v[j]);
        ++i;
        --j;
      }
    } while (i <= j);
  }
  if (lo < j) compares += quicksort(v, lo, j);
  if (i < hi) compares += quicksort(v, i, hi);
  return compares;
}

// d = (xc - xa)(yb - ya) - (xb - xa)(yc - ya) in 32-bit wrapping arithmetic; the face is
// kept when d > 0 (counter-clockwise on the screen, rows growing downward).
inline bool faces_viewer(const std::int16_t* x, const std::int16_t* y, unsigned a, unsigned b,
                         unsigned c) {
  const auto diff = [](std::int16_t p, std::int16_t q) {
    return static_cast<std::uint32_t>(std::int32_t{p} - std::int32_t{q});
  };
  const std::uint32_t d = diff(x[c], x[a]) * diff(y[b], y[a]) - diff(x[b], x[a]) * diff(y[c], y[a]);
  return static_cast<std::int32_t>(d) > 0;
}

template <bool Bounds, bool Cull>
void build(const Family& f, const_values z, face_span faces, std::span<visible_face> out,
           const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts,
           const char* routine) {
  require(nverts >= 0 && nverts <= f.max_vertices, routine, "vertex count beyond the working arrays");
  require(static_cast<std::size_t>(nverts) <= std::min({z.size(), sx.size(), sy.size()}), routine,
          "vertex count beyond the arrays passed");
  require(nfaces >= 0 && nfaces <= kMaxFaces, routine, "face count beyond 6048");
  require(static_cast<std::size_t>(nfaces) <= faces.size(), routine, "face count beyond the faces passed");

  std::copy_n(sx.data(), nverts, f.x);
  std::copy_n(sy.data(), nverts, f.y);
  std::copy_n(z.data(), nverts, f.z);
  if constexpr (Bounds) {
    for (std::int32_t i = 0; i < nverts; ++i) {
      f.flags[i] = (f.x[i] < 0 || f.x[i] >= f.width || f.y[i] < 0 || f.y[i] >= f.height) ? 1 : 0;
    }
  }

  int count = 0;
  for (std::int32_t n = 0; n < nfaces; ++n) {
    const face_record& face = faces[n];
    const unsigned a = face.first, b = face.second, c = face.third;
    require(a < static_cast<unsigned>(nverts) && b < static_cast<unsigned>(nverts) &&
                c < static_cast<unsigned>(nverts),
            routine, "face names a vertex beyond the vertex count");
    if constexpr (Bounds) {
      if (f.flags[a] | f.flags[b] | f.flags[c]) continue;
    }
    if constexpr (Cull) {
      if (!faces_viewer(f.x, f.y, a, b, c)) continue;
    }
    // The texture family's list has room for 1048 faces: any further face is dropped.
    if (count == f.capacity) continue;
    const auto key = static_cast<std::int16_t>(f.z[a] + f.z[b] + f.z[c]);
    f.sorted[count++] = visible_face{static_cast<std::uint16_t>(n), key};
  }

  f.count = static_cast<std::uint16_t>(count);
  const std::uint64_t compares = count >= 2 ? quicksort(f.sorted, 0, count - 1) : 0;
  require(static_cast<std::size_t>(count) <= out.size(), routine, "output list too short");
  // The sort leaves the nearest face first; the list is painted from its first entry on, so it
  // is written out farthest first for nearer faces to cover farther ones.
  for (int k = 0; k < count; ++k) out[k] = f.sorted[count - 1 - k];

  // The work: three working copies of the vertex arrays, every face tested, the sort, and
  // the list written out.
  const auto verts = static_cast<std::uint64_t>(nverts);
  const auto listed = static_cast<std::uint64_t>(count);
  vpc::work(vpc::Work::face_listed, static_cast<std::uint64_t>(nfaces));
  vpc::work(vpc::Work::sort_compare, compares);
  vpc::work(vpc::Work::memory_byte, 3 * sizeof(std::int16_t) * verts + sizeof(visible_face) * listed);
}

}  // namespace

void sort_faces_by_depth(visible_face* v, int lo, int hi) {
  vpc::work(vpc::Work::sort_compare, quicksort(v, lo, hi));
}

void build_face_list(const_values z, face_span faces, std::span<visible_face> out, const_values sx,
                     const_values sy, std::int32_t nfaces, std::int32_t nverts) {
  build<true, true>(render_family(), z, faces, out, sx, sy, nfaces, nverts, "build_face_list");
}

void build_face_list_nocull(const_values z, face_span faces, std::span<visible_face> out,
                            const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts) {
  build<true, false>(render_family(), z, faces, out, sx, sy, nfaces, nverts,
                     "build_face_list_nocull");
}

void build_face_list_reversed(const_values z, face_span faces, std::span<visible_face> out,
                              const_values sx, const_values sy, std::int32_t nfaces,
                              std::int32_t nverts) {
  build<true, true>(render_family(), z, faces, out, sx, sy, nfaces, nverts,
                    "build_face_list_reversed");
}

void build_face_list_unclipped(const_values z, face_span faces, std::span<visible_face> out,
                               const_values sx, const_values sy, std::int32_t nfaces,
                               std::int32_t nverts) {
  build<false, true>(render_family(), z, faces, out, sx, sy, nfaces, nverts,
                     "build_face_list_unclipped");
}

void build_face_list_all(const_values z, face_span faces, std::span<visible_face> out,
                         const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts) {
  build<false, false>(render_family(), z, faces, out, sx, sy, nfaces, nverts,
                      "build_face_list_all");
}

void build_face_list_tex(const_values z, face_span faces, std::span<visible_face> out,
                         const_values sx, const_values sy, std::int32_t nfaces, std::int32_t nverts) {
  build<true, true>(texture_family(), z, faces, out, sx, sy, nfaces, nverts, "build_face_list_tex");
}

}  // namespace xmshow
