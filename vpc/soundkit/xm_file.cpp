/*
 * Reads an XM file through bounds-checked little-endian reads: the header, then the packed
 * patterns cell by cell, then the instrument and sample headers, each checked against the file's
 * size. read_xm_layout records every row's sync cells and then checks the instruments that follow
 * the last pattern. strip_sync_commands reuses the same header read and pattern walk to zero those
 * cells in place, so it blanks exactly the cells the layout found.
 */
#include "vpc/soundkit/xm_file.h"

#include <cstddef>
#include <cstring>

#include "vpc/soundkit/soundkit.h"

namespace vpc::soundkit {

namespace {

constexpr char kSignature[] = "Extended Module: ";
constexpr std::size_t kSignatureLength = sizeof kSignature - 1;
constexpr std::uint8_t kSyncEffect = 32;  // 'W'
// The engine steps through an instrument's sample headers 40 bytes at a time, whatever the
// instrument header says their size is; 0 is written by some trackers and means the same.
constexpr std::size_t kSampleHeaderBytes = 40;
constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> f) : f_(f) {}
  // Checks off first and then n against what is left, so off + n is never formed and cannot
  // overflow: with size 100 and off 96, n 9 fails because only 4 bytes remain.
  bool has(std::size_t off, std::size_t n) const { return off <= f_.size() && n <= f_.size() - off; }
  std::uint8_t u8(std::size_t off) const { return f_[off]; }
  std::uint16_t u16(std::size_t off) const {
    // Low byte first: bytes 04 01 read as 0x0104.
    return static_cast<std::uint16_t>(f_[off] | (f_[off + 1] << 8));
  }
  std::uint32_t u32(std::size_t off) const {
    return static_cast<std::uint32_t>(u16(off)) | (static_cast<std::uint32_t>(u16(off + 2)) << 16);
  }
  std::size_t size() const { return f_.size(); }

 private:
  std::span<const std::uint8_t> f_;
};

struct Header {
  int channels = 0;
  int orders = 0;
  int patterns = 0;
  int instruments = 0;
  std::size_t first_pattern = 0;
};

// The signature is checked before anything else, so a file too short to hold it, even an empty
// one, gives kSoundNotXm. Only then is the 80-byte fixed header required.
int read_header(const Bytes& b, std::span<const std::uint8_t> f, Header& h) {
  if (!b.has(0, kSignatureLength) || std::memcmp(f.data(), kSignature, kSignatureLength) != 0)
    return kSoundNotXm;
  if (!b.has(0, 80)) return kSoundCorruptModule;
  if (b.u16(58) < 0x0104) return kSoundNotXm;  // the pre-1.04 layouts are not played
  const std::uint32_t header_size = b.u32(60);
  h.orders = b.u16(64);
  h.channels = b.u16(68);
  h.patterns = b.u16(70);
  h.instruments = b.u16(72);
  // Fields at offsets 58 to 73 lie inside the 80 bytes already checked, so they could be read
  // before this test.
  if (header_size < 20 || !b.has(60, header_size)) return kSoundCorruptModule;
  if (h.orders < 1 || h.orders > 256 || h.channels < 1 || h.channels > 127 || h.patterns > 256 ||
      h.instruments > 255)
    return kSoundCorruptModule;
  // The header size counts from offset 60, so a size of 276 puts the first pattern at 336.
  h.first_pattern = 60 + static_cast<std::size_t>(header_size);
  return kSoundOk;
}

// Walks the packed pattern data, calling cell(pattern, row, channel, effect_at, param_at) with
// the file offsets of the cell's effect and parameter bytes (kAbsent when not stored). Leaves
// `pos` after the last pattern.
template <class Cell>
int walk_patterns(const Bytes& b, const Header& h, std::size_t& pos, Cell&& cell) {
  // Each pattern header holds its own length (u32 at +0), row count (u16 at +5) and packed data
  // size (u16 at +7), so at least 9 bytes must be present.
  for (int p = 0; p < h.patterns; ++p) {
    if (!b.has(pos, 9)) return kSoundCorruptModule;
    const std::uint32_t header_length = b.u32(pos);
    int rows = b.u16(pos + 5);
    const std::size_t packed = b.u16(pos + 7);
    if (rows == 0) rows = 64;
    if (header_length < 9 || rows > 256 || !b.has(pos, header_length)) return kSoundCorruptModule;
    const std::size_t data = pos + header_length;
    if (!b.has(data, packed)) return kSoundCorruptModule;
    const std::size_t end = data + packed;
    std::size_t i = data;
    // Both loops stop at the end of the packed data, so data that runs out between cells leaves
    // later cells unvisited without an error; only a cell cut in the middle fails.
    for (int r = 0; r < rows && i < end; ++r) {
      for (int c = 0; c < h.channels && i < end; ++c) {
        const std::uint8_t first = b.u8(i);
        std::uint8_t flags = 0x1F;  // an unpacked cell holds all five fields
        // A first byte with bit 7 set is a flag byte whose bits 0 to 4 name the stored fields. For
        // example 0x98 stores only the effect and the parameter, two bytes after the flag.
        if (first & 0x80) {
          flags = first;
          ++i;
        }
        std::size_t at[5] = {kAbsent, kAbsent, kAbsent, kAbsent, kAbsent};
        for (int k = 0; k < 5; ++k) {
          if (!(flags & (1 << k))) continue;
          if (i >= end) return kSoundCorruptModule;  // a cell cut short
          at[k] = i++;
        }
        cell(p, rows, r, c, at[3], at[4]);
      }
    }
    // With no packed data the loops make no calls, so this call with row -1 still lets the caller
    // size the pattern's table; callers ignore r < 0.
    if (packed == 0) cell(p, rows, -1, -1, kAbsent, kAbsent);  // an empty pattern
    pos = end;
  }
  return kSoundOk;
}

int check_instruments(const Bytes& b, const Header& h, std::size_t pos, int& samples) {
  samples = 0;
  for (int n = 0; n < h.instruments; ++n) {
    if (!b.has(pos, 4)) return kSoundCorruptModule;
    const std::uint32_t size = b.u32(pos);
    if (size < 4 || !b.has(pos, size)) return kSoundCorruptModule;
    // The sample count at +27 is read only when the header is large enough to hold it; otherwise
    // the instrument has no samples.
    const int count = size >= 29 ? b.u16(pos + 27) : 0;
    if (count > 255) return kSoundCorruptModule;
    if (count > 0 && size >= 33) {
      // Any other size would be misread by the engine: every later header and sample shifted.
      const std::uint32_t header_bytes = b.u32(pos + 29);
      if (header_bytes != 0 && header_bytes != kSampleHeaderBytes) return kSoundCorruptModule;
    }
    pos += size;
    std::size_t data_bytes = 0;
    for (int s = 0; s < count; ++s) {
      const std::size_t sh = pos + static_cast<std::size_t>(s) * kSampleHeaderBytes;
      if (!b.has(sh, kSampleHeaderBytes)) return kSoundCorruptModule;
      std::size_t length = b.u32(sh);
      // An ADPCM sample stores a 16-byte table and then one nibble per sample: a length of 1001
      // takes 16 + 501 = 517 bytes.
      if (b.u8(sh + 17) == 0xAD) length = 16 + (length + 1) / 2;  // 4-bit ADPCM samples
      data_bytes += length;
      // Checking the running sum at each step keeps it from growing far past the file's size.
      if (data_bytes > b.size()) return kSoundCorruptModule;
    }
    // Sample data follows all of the instrument's sample headers, not each one.
    pos += static_cast<std::size_t>(count) * kSampleHeaderBytes;
    if (!b.has(pos, data_bytes)) return kSoundCorruptModule;
    pos += data_bytes;
    samples += count;
  }
  return kSoundOk;
}

}  // namespace

const std::vector<SyncCell>* XmLayout::row_syncs(int pattern, int row) const {
  // Null stands for "no sync commands", whether the pattern or row is out of range or simply has
  // none.
  if (pattern < 0 || row < 0 || static_cast<std::size_t>(pattern) >= syncs.size()) return nullptr;
  const auto& rows = syncs[static_cast<std::size_t>(pattern)];
  if (static_cast<std::size_t>(row) >= rows.size() || rows[static_cast<std::size_t>(row)].empty())
    return nullptr;
  return &rows[static_cast<std::size_t>(row)];
}

int read_xm_layout(std::span<const std::uint8_t> file, XmLayout& layout) {
  // Reset first, so a failed read leaves nothing from an earlier file.
  layout = XmLayout{};
  const Bytes b(file);
  Header h;
  if (const int err = read_header(b, file, h)) return err;
  layout.channels = h.channels;
  layout.orders = h.orders;
  layout.syncs.resize(static_cast<std::size_t>(h.patterns));
  std::size_t pos = h.first_pattern;
  const int err = walk_patterns(b, h, pos, [&](int p, int rows, int r, int c, std::size_t fx,
                                               std::size_t param) {
    auto& table = layout.syncs[static_cast<std::size_t>(p)];
    // The first call for a pattern sizes its table, including the row -1 call for an empty
    // pattern, so every walked pattern gets one entry per row.
    if (table.empty()) table.resize(static_cast<std::size_t>(rows));
    if (r < 0 || fx == kAbsent || file[fx] != kSyncEffect) return;
    // A W effect with no stored parameter counts as value 0.
    const std::uint8_t value = param == kAbsent ? 0 : file[param];
    table[static_cast<std::size_t>(r)].push_back(SyncCell{static_cast<std::uint8_t>(c), value});
  });
  if (err) return err;
  // The walk left pos just after the last pattern, where the instruments begin.
  return check_instruments(b, h, pos, layout.samples);
}

void strip_sync_commands(std::span<std::uint8_t> file) {
  const Bytes b(file);
  Header h;
  // A file that fails the header read is left untouched. A walk that fails part way keeps the
  // cells it has already blanked.
  if (read_header(b, file, h)) return;
  std::size_t pos = h.first_pattern;
  walk_patterns(b, h, pos, [&](int, int, int r, int, std::size_t fx, std::size_t param) {
    if (r < 0 || fx == kAbsent || file[fx] != kSyncEffect) return;
    // Only these two bytes change; every flag and length byte stays as it was, so all offsets in
    // the file stay valid.
    file[fx] = 0;
    if (param != kAbsent) file[param] = 0;
  });
}

}  // namespace vpc::soundkit
