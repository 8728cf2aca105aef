// The generated show music "quendral.xm": its structure, its playback through libopenmpt from
// the first to the last order position, its levels, and where its sync values (effect W) sit
// against the show sections that consume them.
#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kPath = std::string(SHOWS_BINARY_DIR) + "/data/xmshow/quendral.xm";

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using ModulePtr = std::unique_ptr<openmpt_module, decltype(&openmpt_module_destroy)>;

ModulePtr load(const std::vector<uint8_t>& bytes) {
    return ModulePtr(openmpt_module_create_from_memory2(bytes.data(), bytes.size(), nullptr, nullptr, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr),
                     &openmpt_module_destroy);
}

// One cell with an effect, as stored in the file.
struct EffectCell {
    int pattern, row, channel, effect, value;
};
constexpr int kEffectW = 32, kEffectPositionJump = 0x0B, kEffectPatternBreak = 0x0D;

// Reads the packed pattern data of an XM file and returns every cell that has an effect.
std::vector<EffectCell> raw_effect_cells(const std::vector<uint8_t>& f, int& channels) {
    auto u16 = [&](size_t at) { return static_cast<int>(f.at(at) | f.at(at + 1) << 8); };
    auto u32 = [&](size_t at) { return static_cast<size_t>(u16(at)) | static_cast<size_t>(u16(at + 2)) << 16; };
    const size_t header_size = u32(60);
    channels = u16(68);
    const int patterns = u16(70);
    size_t at = 60 + header_size;
    std::vector<EffectCell> cells;
    for (int p = 0; p < patterns; ++p) {
        const size_t pattern_header = u32(at);
            const size_t size = static_cast<size_t>(u16(at + 7));
        size_t q = at + pattern_header;
        const size_t end = q + size;
        for (int cell = 0; q < end; ++cell) {
            uint8_t v[5] = {0, 0, 0, 0, 0};
            const uint8_t first = f.at(q);
            if (first & 0x80) {
                ++q;
                for (int k = 0; k < 5; ++k)
                    if (first & (1 << k)) v[k] = f.at(q++);
            } else {
                for (int k = 0; k < 5; ++k) v[k] = f.at(q++);
            }
            if (v[3] != 0) cells.push_back({p, cell / channels, cell % channels, v[3], v[4]});
        }
        at = end;
    }
    return cells;
}

class QuendralXm : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        bytes_ = new std::vector<uint8_t>(read_file(kPath));
    }
    static void TearDownTestSuite() {
        delete bytes_;
        bytes_ = nullptr;
    }
    static std::vector<uint8_t>* bytes_;
};
std::vector<uint8_t>* QuendralXm::bytes_ = nullptr;

TEST_F(QuendralXm, LoadsWithEightyOrdersInSequenceAndLongEnoughPatterns) {
    ASSERT_GT(bytes_->size(), 336u) << kPath;
    ModulePtr m = load(*bytes_);
    ASSERT_TRUE(m);
    ASSERT_EQ(openmpt_module_get_num_orders(m.get()), 80);
    for (int pos : {3, 4, 5, 6})
        EXPECT_GT(openmpt_module_get_pattern_num_rows(m.get(), openmpt_module_get_order_pattern(m.get(), pos)), 32)
            << "position " << pos;
    EXPECT_GT(openmpt_module_get_pattern_num_rows(m.get(), openmpt_module_get_order_pattern(m.get(), 79)), 60);
    // No pattern breaks or position jumps anywhere: the positions follow one another.
    int channels = 0;
    for (const EffectCell& c : raw_effect_cells(*bytes_, channels))
        EXPECT_TRUE(c.effect != kEffectPositionJump && c.effect != kEffectPatternBreak)
            << "pattern " << c.pattern << " row " << c.row << " channel " << c.channel;
}

// Plays the module through at 48 kHz in 10 ms chunks: the positions come in order 0, 1, ..., 79
// with none skipped, position 0 lasts long enough for the opening picture reveal, the song runs
// to row 60 of position 79, and the audio neither clips nor falls silent before the end.
TEST_F(QuendralXm, PlaysEveryPositionInTurnToRowSixtyOfTheLast) {
    ModulePtr m = load(*bytes_);
    ASSERT_TRUE(m);
    const int rate = 48000, chunk = 480;
    std::vector<float> left(chunk), right(chunk);
    int position = 0, last_row = 0;
    double seconds = 0, position1_start = -1, row60_time = -1;
    double window_energy = 0, peak = 0;
    int window_frames = 0;
    std::vector<double> window_rms;
    for (;;) {
        const size_t got = openmpt_module_read_float_stereo(m.get(), rate, chunk, left.data(), right.data());
        for (size_t i = 0; i < got; ++i) {
            peak = std::fmax(peak, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
            window_energy += 0.5 * (left[i] * left[i] + right[i] * right[i]);
            if (++window_frames == rate) {
                window_rms.push_back(std::sqrt(window_energy / rate));
                window_energy = 0;
                window_frames = 0;
            }
        }
        seconds += static_cast<double>(got) / rate;
        if (got < static_cast<size_t>(chunk)) break;  // the song has ended
        const int order = openmpt_module_get_current_order(m.get());
        const int row = openmpt_module_get_current_row(m.get());
        if (position == 79 && order != 79) break;  // the player has left the last position: the end
        if (order != position) {
            ASSERT_EQ(order, position + 1) << "at " << seconds << " s";
            position = order;
            if (position == 1) position1_start = seconds;
        }
        if (position == 79 && row >= 60 && row60_time < 0) row60_time = seconds;
        last_row = row;
        ASSERT_LT(seconds, 900.0);
    }
    EXPECT_EQ(position, 79);
    EXPECT_GE(last_row, 60);
    EXPECT_GE(position1_start, 7.5) << "the opening reveal takes about 6.5 s";
    ASSERT_GT(row60_time, 0);
    EXPECT_GT(seconds, row60_time);
    std::printf("song: %.1f s, position 1 at %.2f s, row 60 of position 79 at %.1f s, peak %.3f\n", seconds,
                position1_start, row60_time, peak);
    EXPECT_LT(peak, 0.99) << "clipping";
    for (size_t s = 0; s + 1 < window_rms.size() && static_cast<double>(s + 1) < row60_time; ++s)
        EXPECT_GT(20 * std::log10(window_rms[s] + 1e-12), -40.0) << "near-silence in second " << s;
}

// Which positions (and rows) may carry each sync value: the section that runs there consumes it.
// Flash requests stay pending until a section that handles them, so they must not come in the
// last rows before a section that does not.
struct Rule {
    std::function<bool(int pos, int row)> allowed;
};

bool flash_section(int pos, int row) {
    if (pos == 6) return row >= 32;
    const bool in = (pos >= 7 && pos <= 10) || (pos >= 15 && pos <= 20) || pos == 28 || (pos >= 33 && pos <= 38) ||
                    (pos >= 47 && pos <= 56) || (pos >= 65 && pos <= 78);
    const bool before_other = pos == 10 || pos == 20 || pos == 28 || pos == 38 || pos == 56 || pos == 78;
    return in && !(before_other && row > 56);
}

std::map<int, Rule> rules() {
    auto range = [](int a, int b, int last_row = 63) {
        return Rule{[=](int pos, int row) { return pos >= a && pos <= b && !(pos == b && row > last_row); }};
    };
    std::map<int, Rule> r;
    for (int v = 1; v <= 5; ++v) r[v] = Rule{flash_section};
    // Upper white flash: positions 11-18, not row 0 of 15 (the wobble scene's init drops it).
    r[0x10] = Rule{[](int pos, int row) { return pos >= 11 && pos <= 18 && !(pos == 15 && row == 0) && !(pos == 18 && row > 56); }};
    r[0x11] = range(47, 54, 56);
    r[0x12] = range(61, 64, 56);
    r[0x15] = range(29, 32);
    r[0x16] = range(29, 32);
    r[0x40] = range(45, 46);
    for (int v : {'b', 'c', 'e', 'f', 'g', 'h'}) r[v] = range(57, 64);
    for (int v : {0x80, 0x85, 0x86}) r[v] = range(39, 42);
    for (int v : {0x91, 0x92, 0x93, 0x94}) r[v] = range(21, 24);
    r[0x95] = range(7, 10);
    r[0xA0] = range(25, 28);
    r[0xA1] = range(25, 28);
    return r;
}

TEST_F(QuendralXm, SyncValuesSitWhereTheirSectionsRun) {
    int channels = 0;
    std::vector<EffectCell> cells;
    for (const EffectCell& c : raw_effect_cells(*bytes_, channels))
        if (c.effect == kEffectW) cells.push_back(c);
    ModulePtr m = load(*bytes_);
    ASSERT_TRUE(m);
    ASSERT_EQ(channels, openmpt_module_get_num_channels(m.get()));

    // libopenmpt sees the same cells: it reports XM's W under one command number of its own, with
    // the sync value as the parameter, and no other cell carries that command.
    std::set<std::tuple<int, int, int>> raw;
    for (const EffectCell& c : cells) raw.insert({c.pattern, c.row, c.channel});
    int w_command = -1;
    for (const EffectCell& c : cells) {
        const int cmd = openmpt_module_get_pattern_row_channel_command(m.get(), c.pattern, c.row, c.channel,
                                                                       OPENMPT_MODULE_COMMAND_EFFECT);
        if (w_command < 0) w_command = cmd;
        EXPECT_EQ(cmd, w_command);
        EXPECT_EQ(openmpt_module_get_pattern_row_channel_command(m.get(), c.pattern, c.row, c.channel,
                                                                 OPENMPT_MODULE_COMMAND_PARAMETER),
                  c.value);
    }
    for (int p = 0; p < openmpt_module_get_num_patterns(m.get()); ++p)
        for (int r = 0; r < openmpt_module_get_pattern_num_rows(m.get(), p); ++r)
            for (int c = 0; c < channels; ++c) {
                if (openmpt_module_get_pattern_row_channel_command(m.get(), p, r, c, OPENMPT_MODULE_COMMAND_EFFECT) ==
                    w_command) {
                    EXPECT_TRUE(raw.count({p, r, c})) << "pattern " << p << " row " << r << " channel " << c;
                }
            }

    // Every value is a known one and sits where its consumer runs.
    std::vector<int> pattern_position(256, -1);
    for (int pos = 0; pos < 80; ++pos) {
        const int pat = openmpt_module_get_order_pattern(m.get(), pos);
        ASSERT_EQ(pattern_position.at(static_cast<size_t>(pat)), -1) << "pattern used twice; positions ambiguous";
        pattern_position.at(static_cast<size_t>(pat)) = pos;
    }
    const std::map<int, Rule> allowed = rules();
    std::map<int, std::map<int, int>> count;  // value -> position -> cells
    for (const EffectCell& c : cells) {
        const int pos = pattern_position.at(static_cast<size_t>(c.pattern));
        auto rule = allowed.find(c.value);
        ASSERT_NE(rule, allowed.end()) << "unknown sync value " << c.value << " at position " << pos;
        EXPECT_TRUE(rule->second.allowed(pos, c.row))
            << "sync value " << std::hex << c.value << std::dec << " at position " << pos << " row " << c.row;
        ++count[c.value][pos];
    }

    auto total = [&](std::initializer_list<int> values, int from, int to) {
        int n = 0;
        for (int v : values)
            for (int pos = from; pos <= to; ++pos) n += count[v][pos];
        return n;
    };
    // Each consumer gets something to do.
    const int flash_ranges[][2] = {{6, 6}, {7, 10}, {15, 18}, {19, 20}, {28, 28}, {33, 36},
                                   {37, 38}, {47, 54}, {55, 56}, {65, 72}, {73, 78}};
    for (auto& fr : flash_ranges) EXPECT_GT(total({1, 2, 3, 4, 5}, fr[0], fr[1]), 0) << "flashes in " << fr[0];
    EXPECT_GT(total({0x10}, 11, 14), 0);
    EXPECT_GT(total({0x10}, 15, 18), 0);
    EXPECT_GT(total({0x11}, 47, 54), 0);
    EXPECT_GT(total({0x12}, 61, 64), 0);
    EXPECT_GT(total({0x15}, 29, 32), 0);
    EXPECT_GT(total({0x40}, 45, 46), 0);
    for (int v : {0x80, 0x85, 0x86}) EXPECT_GT(total({v}, 39, 42), 0);
    for (int v : {0x91, 0x92, 0x93, 0x94}) EXPECT_GT(total({v}, 21, 24), 0);
    EXPECT_GT(total({0x95}, 7, 10), 0);
    EXPECT_GT(total({0xA0}, 25, 28), 0);
    EXPECT_GT(total({0xA1}, 25, 28), 0);

    // Positions 57-64: the counter shown there is reset at row 0 before any count and then counts
    // up to its panel or column number within the position.
    struct Beat {
        int pos, reset, step, panels;
    };
    const Beat beats[] = {{57, 'b', 'c', 3}, {58, 'e', 'f', 6}, {59, 'g', 'h', 8}, {60, 'b', 'c', 3},
                          {61, 'b', 'c', 3}, {62, 'e', 'f', 6}, {63, 'g', 'h', 8}, {64, 'b', 'c', 3}};
    for (const Beat& b : beats) {
        int value = -1000;
        bool reset_first = false;
        for (const EffectCell& c : cells) {
            if (pattern_position.at(static_cast<size_t>(c.pattern)) != b.pos) continue;
            if (c.value == b.reset) {
                reset_first = value == -1000 && c.row == 0;
                value = 0;
            } else if (c.value == b.step) {
                ++value;
            }
        }
        EXPECT_TRUE(reset_first) << "position " << b.pos;
        EXPECT_GE(value, b.panels) << "position " << b.pos;
    }
}

}  // namespace
