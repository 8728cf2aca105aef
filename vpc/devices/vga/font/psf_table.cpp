// Build-time command: psf_table OUT.cpp FONT.psf.gz [FONT.psf.gz ...]
//
// Writes the 8x16 code page 437 font of the VGA's text mode as a C++ table (256 characters of
// 16 rows, bit 7 leftmost). The glyphs come from Linux console fonts (PSF 1 or 2, gzip'ed or
// not) through their Unicode tables: each code page 437 character takes the glyph of the first
// font that maps its Unicode character (or a listed look-alike). The build fails when a
// character has no glyph in any of the fonts, so the table is always complete.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "vpc/core/code_page_437.h"

namespace {


// Look-alikes for characters that console fonts often map under a neighbouring code point.
const std::map<char32_t, char32_t> kAlternatives = {
    {0x25BA, 0x25B6}, {0x25C4, 0x25C0}, {0x00A0, 0x0020}, {0x2219, 0x00B7}};

struct Font {
  int height = 0, width = 0, bytes_per_glyph = 0;
  std::vector<std::uint8_t> glyphs;
  std::map<char32_t, int> glyph_of;  // first glyph for each single code point
};

bool read_gz(const char* path, std::vector<std::uint8_t>& out) {
  gzFile f = gzopen(path, "rb");
  if (!f) return false;
  std::uint8_t buf[65536];
  int n;
  while ((n = gzread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
  const bool ok = n == 0;
  gzclose(f);
  return ok;
}

std::uint32_t le32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<std::uint32_t>(d[at + 3]) << 24;
}

// Decodes one UTF-8 character at d[i]; returns its length (0 when malformed).
int utf8(const std::vector<std::uint8_t>& d, std::size_t i, char32_t& c) {
  const std::uint8_t b = d[i];
  const int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > d.size()) return 0;
  c = len == 1 ? b : b & (0x7F >> len);
  for (int k = 1; k < len; ++k) c = c << 6 | (d[i + k] & 0x3F);
  return len;
}

std::string load(const char* path, Font& font) {
  std::vector<std::uint8_t> d;
  if (!read_gz(path, d)) return "cannot read";
  std::size_t table = 0, count = 0;
  bool has_table = false, psf2 = false;
  if (d.size() >= 4 && d[0] == 0x36 && d[1] == 0x04) {
    count = (d[2] & 1) ? 512 : 256;
    has_table = d[2] & 6;
    font.height = d[3];
    font.width = 8;
    font.bytes_per_glyph = font.height;
    d.erase(d.begin(), d.begin() + 4);
    table = count * font.bytes_per_glyph;
  } else if (d.size() >= 32 && le32(d, 0) == 0x864AB572u) {
    psf2 = true;
    const std::uint32_t header = le32(d, 8);
    has_table = le32(d, 12) & 1;
    count = le32(d, 16);
    font.bytes_per_glyph = static_cast<int>(le32(d, 20));
    font.height = static_cast<int>(le32(d, 24));
    font.width = static_cast<int>(le32(d, 28));
    if (count > 4096 || header > d.size()) return "not a usable PSF 2 font";
    d.erase(d.begin(), d.begin() + header);
    table = count * font.bytes_per_glyph;
  } else {
    return "not a PSF font";
  }
  if (font.width != 8 || font.height != 16 || table > d.size()) return "not an 8x16 font";
  if (!has_table) return "has no Unicode table";
  font.glyphs.assign(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(table));
  // Per glyph: its code points, then (after a sequence mark) combining sequences, then the end.
  std::size_t i = table;
  for (std::size_t g = 0; g < count && i < d.size(); ++g) {
    bool in_sequence = false;
    for (;;) {
      if (i >= d.size()) break;
      char32_t c;
      if (psf2) {
        if (d[i] == 0xFF) { ++i; break; }
        if (d[i] == 0xFE) { in_sequence = true; ++i; continue; }
        const int len = utf8(d, i, c);
        if (len == 0) return "has a malformed Unicode table";
        i += len;
      } else {
        if (i + 1 >= d.size()) { i = d.size(); break; }
        c = d[i] | d[i + 1] << 8;
        i += 2;
        if (c == 0xFFFF) break;
        if (c == 0xFFFE) { in_sequence = true; continue; }
      }
      if (!in_sequence) font.glyph_of.emplace(c, static_cast<int>(g));
    }
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: psf_table OUT.cpp FONT.psf.gz...\n");
    return 2;
  }
  std::vector<Font> fonts(static_cast<std::size_t>(argc - 2));
  for (int a = 2; a < argc; ++a) {
    const std::string err = load(argv[a], fonts[static_cast<std::size_t>(a - 2)]);
    if (!err.empty()) {
      std::fprintf(stderr, "psf_table: %s: %s\n", argv[a], err.c_str());
      return 1;
    }
  }
  std::vector<std::uint8_t> table(256 * 16, 0);
  for (int ch = 1; ch < 256; ++ch) {
    const std::uint8_t* glyph = nullptr;
    for (int attempt = 0; attempt < 2 && !glyph; ++attempt) {
      char32_t u = vpc::kCodePage437[ch];
      if (attempt == 1) {
        const auto alt = kAlternatives.find(u);
        if (alt == kAlternatives.end()) break;
        u = alt->second;
      }
      for (const Font& f : fonts) {
        const auto it = f.glyph_of.find(u);
        if (it == f.glyph_of.end()) continue;
        glyph = &f.glyphs[static_cast<std::size_t>(it->second) * f.bytes_per_glyph];
        break;
      }
    }
    if (!glyph) {
      std::fprintf(stderr, "psf_table: no font has a glyph for character %02Xh (U+%04X)\n", ch,
                   static_cast<unsigned>(vpc::kCodePage437[ch]));
      return 1;
    }
    for (int row = 0; row < 16; ++row) table[static_cast<std::size_t>(ch) * 16 + row] = glyph[row];
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) {
    std::fprintf(stderr, "psf_table: cannot write %s\n", argv[1]);
    return 1;
  }
  std::fprintf(out, "// Generated by psf_table from the system's console fonts; do not edit.\n");
  std::fprintf(out, "#include \"vpc/devices/vga/font.h\"\n\nnamespace vpc {\n\n");
  std::fprintf(out, "const std::array<std::uint8_t, 4096> kCp437Font8x16 = {\n");
  for (std::size_t i = 0; i < table.size(); ++i)
    std::fprintf(out, "0x%02X,%s", table[i], (i % 16 == 15) ? "\n" : " ");
  std::fprintf(out, "};\n\n}  // namespace vpc\n");
  return std::fclose(out) == 0 ? 0 : 1;
}
