// The generated picture archive "dane.dat": its exact layout, the value ranges each record's
// scene relies on, seamless tiling of the textures, and PNG renderings of every record for
// looking at (build/assets/dane/*.png).
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kPath = std::string(SHOWS_BINARY_DIR) + "/data/xmshow/dane.dat";
constexpr size_t kArchiveSize = 1660160, kTitleSize = 153600;

enum Kind { kTexture, kPicture };

// Each record with where it sits and which colour indices its scene expects in the image.
struct RecordSpec {
    int number;
    size_t offset;
    Kind kind;
    int lowest, highest;  // allowed image values
    bool tiles;           // a texture that repeats seamlessly
};

const RecordSpec kRecords[] = {
    {1, 0x25800, kTexture, 0, 126, false},    {2, 0x35B00, kTexture, 0, 127, false},
    {3, 0x45E00, kTexture, 0, 127, true},    {4, 0x56100, kTexture, 64, 127, true},
    {5, 0x66400, kTexture, 0, 127, true},    {6, 0x76700, kTexture, 0, 126, true},
    {7, 0x86A00, kTexture, 0, 127, false},   {8, 0x96D00, kTexture, 128, 191, false},
    {9, 0xA7000, kPicture, 0, 62, false},    {10, 0xB6D00, kPicture, 0, 127, false},
    {11, 0xC6A00, kPicture, 0, 255, false},  {12, 0xD6700, kPicture, 0, 255, false},
    {13, 0xE6400, kPicture, 0, 255, false},  {14, 0xF6100, kPicture, 0, 255, false},
    {15, 0x105E00, kPicture, 0, 255, false}, {16, 0x115B00, kPicture, 0, 255, false},
    {17, 0x125800, kPicture, 0, 255, false}, {18, 0x135500, kPicture, 0, 255, false},
    {19, 0x145200, kTexture, 0, 126, true},  {20, 0x155500, kTexture, 0, 126, true},
    {21, 0x165800, kTexture, 0, 126, true},  {22, 0x175B00, kPicture, 0, 126, false},
    {23, 0x185800, kPicture, 1, 255, false},
};

size_t image_size(Kind k) { return k == kTexture ? 65536 : 64000; }
int image_width(Kind k) { return k == kTexture ? 256 : 320; }

class DaneDat : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::ifstream in(kPath, std::ios::binary);
        bytes_ = new std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static void TearDownTestSuite() {
        delete bytes_;
        bytes_ = nullptr;
    }
    static const uint8_t* image(const RecordSpec& r) { return bytes_->data() + r.offset; }
    static const uint8_t* palette(const RecordSpec& r) { return bytes_->data() + r.offset + image_size(r.kind); }
    static std::vector<uint8_t>* bytes_;
};
std::vector<uint8_t>* DaneDat::bytes_ = nullptr;

TEST_F(DaneDat, RecordsSitBackToBackAtTheirOffsetsAndFillTheFile) {
    ASSERT_EQ(bytes_->size(), kArchiveSize) << kPath;
    size_t expected = kTitleSize;
    for (const RecordSpec& r : kRecords) {
        EXPECT_EQ(r.offset, expected) << "record " << r.number;
        expected = r.offset + image_size(r.kind) + 768;
    }
    EXPECT_EQ(expected, kArchiveSize);
}

TEST_F(DaneDat, ImagesUseTheColourRangesOfTheirScenesAndPalettesAreSixBit) {
    ASSERT_EQ(bytes_->size(), kArchiveSize);
    for (const RecordSpec& r : kRecords) {
        const uint8_t* px = image(r);
        const auto [lo, hi] = std::minmax_element(px, px + image_size(r.kind));
        EXPECT_GE(*lo, r.lowest) << "record " << r.number;
        EXPECT_LE(*hi, r.highest) << "record " << r.number;
        if (r.number != 11) {
            EXPECT_GT(*hi - *lo, 16) << "record " << r.number << " is nearly flat";
        }
        const uint8_t* pal = palette(r);
        EXPECT_LE(*std::max_element(pal, pal + 768), 63) << "record " << r.number;
    }
    // The dissolve's order map holds every value 1-255 (no pixel is left out, none is 0).
    const uint8_t* map = image(kRecords[22]);
    std::vector<int> count(256, 0);
    for (size_t i = 0; i < 64000; ++i) ++count[map[i]];
    EXPECT_EQ(count[0], 0);
    for (int v = 1; v <= 255; ++v) EXPECT_GT(count[v], 0) << "threshold " << v;
    // The glow mask marks a part of the screen, not all of it and not nothing.
    const uint8_t* mask = image(kRecords[10]);
    const auto marked = std::count_if(mask, mask + 64000, [](uint8_t v) { return v != 0; });
    EXPECT_GT(marked, 3000);
    EXPECT_LT(marked, 40000);
}

// The colour a scene stamps its logo in never appears in the records that scene shows with
// that DAC entry: the water texture (entry 40), the two-objects background (63), the envmap and
// wobble background that is raised by 128 under the logo's 255 (63 and 127 stay free as well).
TEST_F(DaneDat, LogoColoursAreLeftFreeInTheRecordsShownUnderTheLogo) {
    ASSERT_EQ(bytes_->size(), kArchiveSize);
    struct Free {
        int record;
        uint8_t colour;
    };
    for (const Free f : {Free{3, 40}, Free{9, 63}, Free{22, 63}, Free{22, 127}}) {
        const RecordSpec& r = kRecords[f.record - 1];
        const uint8_t* px = image(r);
        EXPECT_EQ(std::count(px, px + image_size(r.kind), f.colour), 0)
            << "record " << f.record << " uses colour " << int{f.colour};
    }
}

// The landscape reads only the texture's diagonal texels (t, t), t 128-255, for heights from
// 254 down to 0: there the colour climbs with the height (the palette runs from grass to snow).
TEST_F(DaneDat, LandscapeTextureColourFollowsHeightAlongTheDiagonal) {
    ASSERT_EQ(bytes_->size(), kArchiveSize);
    const uint8_t* px = image(kRecords[0]);
    const auto band_mean = [&](int from, int to) {
        double sum = 0;
        for (int t = from; t < to; ++t) sum += px[t * 256 + t];
        return sum / (to - from);
    };
    double previous = 1e9;
    for (int band = 128; band < 256; band += 16) {
        const double mean = band_mean(band, band + 16);
        EXPECT_LT(mean, previous) << "diagonal band from " << band;
        previous = mean;
    }
    EXPECT_GT(band_mean(128, 136), 110);  // the highest ground: the top of the range
    EXPECT_LT(band_mean(248, 256), 16);   // the lowest: the bottom
}

// The intro's halves slide onto the screen that the mode set cleared to colour 0, so the intro
// picture's entry 0 is black; the sphere of record 14, shown through the RGB display where a
// row is 1.8 pixel widths high, is 1.8 times as wide in pixels as it is high in rows (round).
TEST_F(DaneDat, PicturesLookRightWhereTheyAreShown) {
    ASSERT_EQ(bytes_->size(), kArchiveSize);
    const uint8_t* intro = palette(kRecords[11]);
    EXPECT_EQ(intro[0] + intro[1] + intro[2], 0);

    const uint8_t* px = image(kRecords[13]);  // sphere colours 128-255, sky and grid below
    int left = 320, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 320; ++x)
            if (px[y * 320 + x] >= 128) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    const double width = right - left + 1, height = bottom - top + 1;
    EXPECT_GT(width, 60);
    EXPECT_NEAR(width / (1.8 * height), 1.0, 0.05) << width << " x " << height;
    EXPECT_GE(top, 31);  // all of it on the rows the display shows
    EXPECT_LE(bottom, 163);
}

double luminance(const uint8_t* pal, uint8_t index) {
    return 0.3 * pal[index * 3] + 0.59 * pal[index * 3 + 1] + 0.11 * pal[index * 3 + 2];
}

// A tiling texture shows no seam: the mean brightness step across its right edge (to the first
// column) is no larger than the largest mean step between two neighbouring columns inside it
// (patterns with edges of their own, like bricks, have such columns), and the same for rows.
TEST_F(DaneDat, TexturesTileWithoutSeams) {
    ASSERT_EQ(bytes_->size(), kArchiveSize);
    for (const RecordSpec& r : kRecords) {
        if (!r.tiles) continue;
        const uint8_t* px = image(r);
        // Records 4 and 8 keep their colours in a moved-up range; their palettes start at entry 0.
        const int base = r.lowest == 64 ? 64 : 0;
        auto lum = [&](int x, int y) { return luminance(palette(r), static_cast<uint8_t>(px[(y & 255) * 256 + (x & 255)] - base)); };
        for (bool columns : {true, false}) {
            auto step = [&](int j) {
                double sum = 0;
                for (int k = 0; k < 256; ++k)
                    sum += columns ? std::fabs(lum(j, k) - lum(j + 1, k)) : std::fabs(lum(k, j) - lum(k, j + 1));
                return sum / 256;
            };
            double inside = 0;
            for (int j = 0; j < 255; ++j) inside = std::max(inside, step(j));
            EXPECT_LE(step(255), 1.1 * inside + 0.5) << "record " << r.number << (columns ? " columns" : " rows");
        }
    }
}

bool write_png(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) png_write_row(png, rgb.data() + static_cast<size_t>(y) * static_cast<size_t>(w) * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

uint8_t eight_bit(uint8_t six) { return static_cast<uint8_t>(six * 255 / 63); }

// Renders the title (through the mode's pixel-to-grey mapping) and every record with its own
// palette; masks and height maps come out as greys of their raw values.
TEST_F(DaneDat, RendersEveryRecordToPng) {
    ASSERT_EQ(bytes_->size(), kArchiveSize);
    const std::string dir = std::string(SHOWS_BINARY_DIR) + "/assets/dane";
    std::filesystem::create_directories(dir);

    const int greys[16] = {20, 41, 8, 4, 2, 30, 2, 16, 53, 12, 10, 47, 0, 22, 6, 59};  // value 6 shows grey 4
    std::vector<uint8_t> title(640 * 480 * 3);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            const size_t byte = 19200 * static_cast<size_t>(x % 8) + static_cast<size_t>((80 * y + x / 8) / 2);
            const int v = (x / 8) % 2 ? (*bytes_)[byte] >> 4 : (*bytes_)[byte] & 0x0F;
            std::fill_n(title.begin() + (y * 640 + x) * 3, 3, eight_bit(static_cast<uint8_t>(greys[v])));
        }
    EXPECT_TRUE(write_png(dir + "/title.png", 640, 480, title));

    for (const RecordSpec& r : kRecords) {
        const int w = image_width(r.kind), h = static_cast<int>(image_size(r.kind)) / w;
        const bool raw = r.number == 11 || r.number == 18 || r.number == 23;
        const uint8_t* px = image(r);
        const uint8_t* pal = palette(r);
        std::vector<uint8_t> rgb(static_cast<size_t>(w * h * 3));
        for (int i = 0; i < w * h; ++i) {
            uint8_t v = px[i];
            if (r.number == 11) v = v ? 255 : 0;
            if (raw) {
                std::fill_n(rgb.begin() + i * 3, 3, v);
                continue;
            }
            const uint8_t c = r.lowest >= 64 ? static_cast<uint8_t>(v - r.lowest) : v;
            for (int k = 0; k < 3; ++k) rgb[static_cast<size_t>(i * 3 + k)] = eight_bit(pal[c * 3 + k]);
        }
        char name[32];
        std::snprintf(name, sizeof name, "/record_%02d.png", r.number);
        EXPECT_TRUE(write_png(dir + name, w, h, rgb)) << name;
    }
}

}  // namespace
