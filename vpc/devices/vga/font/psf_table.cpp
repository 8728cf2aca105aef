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

namespace {

// Code page 437 in Unicode; 0 is the blank glyph, FFh the no-break space.
constexpr char32_t kCp437[256] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC, 0x0020, 0x0021, 0x0022, 0x0023,
    0x0024, 0x0025, 0x0026, 0x0027, 0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039, 0x003A, 0x003B,
    0x003C, 0x003D, 0x003E, 0x003F, 0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F, 0x0050, 0x0051, 0x0052, 0x0053,
    0x0054, 0x0055, 0x0056, 0x0057, 0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067, 0x0068, 0x0069, 0x006A, 0x006B,
    0x006C, 0x006D, 0x006E, 0x006F, 0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2,
    0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6, 0x00DC, 0x00A2,
    0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566,
    0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0,
    0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A,
    0x207F, 0x00B2, 0x25A0, 0x00A0};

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
      char32_t u = kCp437[ch];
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
                   static_cast<unsigned>(kCp437[ch]));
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
