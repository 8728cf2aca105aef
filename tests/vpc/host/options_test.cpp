// The shared command line: good values land in HostOptions / MachineConfig, bad ones give a
// one-line message naming the problem.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "vpc/host/options.h"

namespace vpc::host {
namespace {

// The program's own option handler, as kInfo's option table takes it: an empty return means the
// value was taken, and any other string is the one-line refusal. Only "calm" and "wild" are
// stored, under cfg.settings["mood"], which GoodValues reads back through cfg.setting("mood").
std::string set_mood(std::string_view v, MachineConfig& cfg) {
  if (v != "calm" && v != "wild") return "--mood wants calm or wild";
  cfg.settings["mood"] = std::string(v);
  return "";
}

// ProgramInfo needs an entry function; these tests only parse and print usage, so it is never
// called.
int dummy_entry() { return 0; }

// The third field is non-null here, unlike no_data in DataIsAnOptionOnlyOfAProgramThatReadsData,
// so this program is offered --data. The one extra option has a value hint, a help line and
// set_mood as its handler.
const ProgramInfo kInfo{"prog", "1.2.3", "prog", &dummy_entry, {{"--mood", "calm|wild", "a mood", &set_mood}}};

// One parse's result: the error string and the options and config it filled, both fresh so their
// defaults can be checked.
struct Parsed {
  std::string error;
  HostOptions opts;
  MachineConfig cfg;
};

// Puts "prog" in front as argv[0], so callers pass only the arguments. The char pointers point
// into the strings of `args`, which live until parse_options returns. argv has no trailing null
// pointer, so the count passed is what bounds it.
Parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  Parsed p;
  p.error = parse_options(static_cast<int>(argv.size()), argv.data(), kInfo, p.opts, p.cfg);
  return p;
}

// With no arguments: windowed, run_limit 0, scale 3 and every frame kept.
TEST(Options, GoodValues) {
  auto p = parse({});
  EXPECT_EQ(p.error, "");
  EXPECT_FALSE(p.opts.headless);
  EXPECT_EQ(p.opts.run_limit, 0);
  EXPECT_EQ(p.opts.scale, 3);
  EXPECT_EQ(p.opts.frame_every, 1);

  // Options take their value either as the next argument or after '=', and both forms are mixed
  // here.
  p = parse({"--headless", "--seconds", "2.5", "--frames", "out", "--frame-every", "7", "--wav=a.wav",
             "--log", "l.txt", "--scale", "2", "--data", "dd", "--mood=wild"});
  ASSERT_EQ(p.error, "");
  EXPECT_TRUE(p.opts.headless);
  // Seconds become nanoseconds: 2.5 s gives 2'500'000'000.
  EXPECT_EQ(p.opts.run_limit, 2500000000);
  EXPECT_EQ(p.opts.frames_dir, "out");
  EXPECT_EQ(p.opts.frame_every, 7);
  EXPECT_EQ(p.opts.wav_path, "a.wav");
  EXPECT_EQ(p.opts.log_path, "l.txt");
  EXPECT_EQ(p.opts.scale, 2);
  EXPECT_EQ(p.opts.data_dir, "dd");
  EXPECT_EQ(p.cfg.setting("mood"), "wild");

  // Seconds are exact to the nanosecond (no binary rounding).
  p = parse({"--seconds", "0.000000001"});
  EXPECT_EQ(p.opts.run_limit, 1);
  p = parse({"--seconds", "12.3456789"});
  // Fewer than 9 decimals are padded with zeros: "12.3456789" has 7, so 12 s + 345'678'900 ns =
  // 12'345'678'900.
  EXPECT_EQ(p.opts.run_limit, 12345678900);
  p = parse({"--seconds", "3."});
  EXPECT_EQ(p.opts.run_limit, 3000000000);
  p = parse({"--seconds", ".5"});
  EXPECT_EQ(p.opts.run_limit, 500000000);
  // A leading zero is allowed; this is the largest value below the limit of 1'000'000 seconds, one
  // nanosecond under it.
  p = parse({"--seconds", "0999999.999999999"});
  EXPECT_EQ(p.opts.run_limit, 999999999999999);

  p = parse({"--help"});
  EXPECT_TRUE(p.opts.help);
  p = parse({"--version"});
  EXPECT_TRUE(p.opts.version);
}

TEST(Options, ScriptedKeys) {
  // Times in nanoseconds paired with the code each entry should produce. The second --keys appends
  // after the first, so "0:up" comes last: entries keep command-line order and are not sorted by
  // time.
  const std::vector<std::pair<ns_t, std::uint16_t>> want = {
      {1000000000, 0x1E61}, {2500000000, 0x3920}, {3000000000, 0x011B}, {4000000000, 0x1E41},
      {5000000000, 0x273A}, {6000000000, 0x332C}, {0, 0x48E0}};
  // A comma separates entries, so the comma key goes by its name.
  const auto p = parse({"--keys", "1:a,2.5:space,3:ESC,4:A,5::,6:comma", "--keys", "0:up"});
  ASSERT_EQ(p.error, "") << p.error;
  ASSERT_EQ(p.opts.keys.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(p.opts.keys[i].time, want[i].first) << i;
    EXPECT_EQ(p.opts.keys[i].code, want[i].second) << i;
  }
}

// Keys by name with the shift keys before them, as a 101/102-key keyboard types them (the
// script's Num Lock is on); a key the PC stores nothing for is refused by name.
TEST(Options, ScriptedKeysTakeModifiersAndEveryKeyOfThePc) {
  // Each name with the code it must give, checked one at a time at 1 s.
  const struct {
    const char* name;
    std::uint16_t code;
  } named[] = {
      {"ctrl+c", 0x2E03},     {"CTRL+C", 0x2E03},    {"alt+x", 0x2D00},     {"alt+1", 0x7800},
      {"shift+f1", 0x5400},   {"ctrl+f1", 0x5E00},   {"alt+f10", 0x7100},   {"shift+tab", 0x0F00},
      {"insert", 0x52E0},     {"delete", 0x53E0},    {"home", 0x47E0},      {"end", 0x4FE0},
      {"pgup", 0x49E0},       {"pgdn", 0x51E0},      {"f11", 0x8500},       {"shift+f12", 0x8800},
      {"ctrl+alt+x", 0x2D00}, {"kp0", 0x5230},       {"kp5", 0x4C35},       {"kp.", 0x532E},
      {"shift+kp8", 0x4800},  {"ctrl+kp9", 0x8400},  {"kp/", 0xE02F},       {"kp*", 0x372A},
      {"kp-", 0x4A2D},        {"kp+", 0x4E2B},       {"kpenter", 0xE00D},   {"alt+esc", 0x01F0},
      {"+", 0x0D2B},          {"shift+=", 0x0D2B},   {"ctrl+[", 0x1A1B},    {"ctrl+enter", 0x1C0A},
      {"ctrl+prtsc", 0x7200}, {"alt+kp6", 0x0006},   {"alt+kp9", 0x0009},   {"alt+shift+kp1", 0x0001},
      {"escape", 0x011B},     {"comma", 0x332C},     {"space", 0x3920},     {"|", 0x2B7C},
  };
  // SCOPED_TRACE puts the key name on any failure inside the loop.
  for (const auto& k : named) {
    SCOPED_TRACE(k.name);
    const auto p = parse({"--keys", std::string("1:") + k.name});
    ASSERT_EQ(p.error, "");
    ASSERT_EQ(p.opts.keys.size(), 1u);
    EXPECT_EQ(p.opts.keys[0].code, k.code);
    EXPECT_FALSE(p.opts.keys[0].ctrl_break);
  }
  // Ctrl+Break is carried by its own flag, with code 0, rather than by a code.
  const auto brk = parse({"--keys", "1:ctrl+break"});
  ASSERT_EQ(brk.error, "");
  EXPECT_TRUE(brk.opts.keys.at(0).ctrl_break);
  EXPECT_EQ(brk.opts.keys.at(0).code, 0x0000);

  // Names that are known but give no code are refused with this message, which is different from
  // the one for unknown names below.
  EXPECT_EQ(parse({"--keys", "1:ctrl+1"}).error, "--keys entry '1:ctrl+1' is a key a PC keyboard types nothing with");
  EXPECT_EQ(parse({"--keys", "1:break"}).error, "--keys entry '1:break' is a key a PC keyboard types nothing with");
  EXPECT_EQ(parse({"--keys", "1:alt+kp0"}).error, "--keys entry '1:alt+kp0' is a key a PC keyboard types nothing with");
  EXPECT_EQ(parse({"--keys", "1:prtsc"}).error, "--keys entry '1:prtsc' is a key a PC keyboard types nothing with");
  EXPECT_EQ(parse({"--keys", "1:ctrl+alt+kp7"}).error,
            "--keys entry '1:ctrl+alt+kp7' is a key a PC keyboard types nothing with");
  EXPECT_EQ(parse({"--keys", "1:ctrl+alt+delete"}).error,
            "--keys entry '1:ctrl+alt+delete' is a key a PC keyboard types nothing with");
  EXPECT_EQ(parse({"--keys", "1:hyper+x"}).error, "--keys entry '1:hyper+x' names no known key");
  // A modifier with nothing after it names no key.
  EXPECT_EQ(parse({"--keys", "1:ctrl+"}).error, "--keys entry '1:ctrl+' names no known key");
  EXPECT_EQ(parse({"--keys", "1:f13"}).error, "--keys entry '1:f13' names no known key");
}

// Each bad command line must give an error that is non-empty, has no newline and names the option
// at fault. Among the cases: "-h" is not --help, --frame-every is refused without --frames, a flag
// refuses "=value", and empty paths are refused.
TEST(Options, BadValuesGiveOneLineMessages) {
  const struct {
    std::vector<std::string> args;
    const char* mentions;
  } cases[] = {
      {{"--bogus"}, "--bogus"},
      {{"stray"}, "stray"},
      {{"-h"}, "-h"},
      {{"--seconds"}, "--seconds"},
      {{"--seconds", "-1"}, "--seconds"},
      {{"--seconds", "0"}, "--seconds"},
      {{"--seconds", "abc"}, "--seconds"},
      {{"--seconds", "1e3"}, "--seconds"},
      {{"--seconds", "1.0000000001"}, "--seconds"},
      {{"--seconds", "99999999999999999999"}, "--seconds"},
      {{"--seconds", ""}, "--seconds"},
      {{"--frames", "d", "--frame-every", "0"}, "--frame-every"},
      {{"--frames", "d", "--frame-every", "1x"}, "--frame-every"},
      {{"--frame-every", "3"}, "--frame-every"},
      {{"--scale", "0"}, "--scale"},
      {{"--scale", "17"}, "--scale"},
      {{"--scale", "two"}, "--scale"},
      {{"--keys", ""}, "--keys"},
      {{"--keys", "a"}, "--keys"},
      {{"--keys", "1:nokey"}, "--keys"},
      {{"--keys", "x:a"}, "--keys"},
      {{"--keys", "1:a,"}, "--keys"},
      {{"--keys", "1:a,,2:b"}, "--keys"},
      {{"--keys", "-1:a"}, "--keys"},
      {{"--headless=yes"}, "--headless"},
      {{"--wav", ""}, "--wav"},
      {{"--log="}, "--log"},
      {{"--data", ""}, "--data"},
      {{"--mood", "sad"}, "--mood"},
      {{"--mood"}, "--mood"},
  };
  for (const auto& c : cases) {
    const auto p = parse(c.args);
    std::string joined;
    // The arguments are joined so that a failure shows which case it was.
    for (const auto& a : c.args) joined += a + " ";
    EXPECT_NE(p.error, "") << joined;
    EXPECT_EQ(p.error.find('\n'), std::string::npos) << joined;
    EXPECT_NE(p.error.find(c.mentions), std::string::npos) << joined << "-> " << p.error;
  }
}

// Values past the upper limits: the message says what the limit is.
TEST(Options, LimitsAreStated) {
  // Each message must state the limit. The upper bounds themselves are accepted, as the two checks
  // after the loop show.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--seconds", "1000001"}, "up to 1000000"},
      {{"--seconds", "1000000.5"}, "up to 1000000"},
      {{"--frames", "d", "--frame-every", "1000001"}, "from 1 to 1000000"},
      {{"--scale", "17"}, "from 1 to 16"},
  };
  for (const auto& c : cases) {
    const auto p = parse(c.args);
    EXPECT_NE(p.error.find(c.says), std::string::npos) << c.args[0] << " -> " << p.error;
  }
  EXPECT_EQ(parse({"--seconds", "1000000"}).error, "");
  EXPECT_EQ(parse({"--frames", "d", "--frame-every", "1000000"}).error, "");
}

// A refused --seconds names the one reason that holds, not a range the value may well be in.
TEST(Options, SecondsRefusalsNameTheirReason) {
  // A refused --seconds must name exactly one of these four reasons. The loop at the end checks
  // that each reason appears only for its own case.
  const char* const reasons[] = {"needs a number of seconds", "wants a decimal number", "at most 9 decimals",
                                 "above 0 and up to 1000000"};
  const struct {
    const char* value;
    int reason;  // index into reasons
  } cases[] = {
      {"", 0},
      {"1e3", 1},
      {"+5", 1},
      {" 5", 1},
      {".", 1},
      {"-", 1},
      {"--5", 1},
      {"1.2.3", 1},
      {"1,5", 1},
      {"1.0000000005", 2},
      {"0.0000000001", 2},
      {"2.5000000000", 2},
      {"0", 3},
      {"0.000000000", 3},
      {"-0", 3},
      {"-1", 3},
      {"-0.5", 3},
      {"1000000.000000001", 3},
      {"99999999999999999999", 3},
  };
  for (const auto& c : cases) {
    // The '=' form passes "" as an attached empty value, which gets reason 0. "-0" and "-1" pass
    // the format check and fail on range, while "+5" fails on format. "2.5000000000" is refused
    // for its ten decimals even though the extra ones are zeros. A 20-digit number is refused by
    // range.
    const std::string error = parse({"--seconds=" + std::string(c.value)}).error;
    SCOPED_TRACE(std::string("'") + c.value + "' -> " + error);
    for (int r = 0; r < static_cast<int>(std::size(reasons)); ++r)
      EXPECT_EQ(error.find(reasons[r]) != std::string::npos, r == c.reason) << reasons[r];
  }
}

// The program's own --mood must be listed along with the shared options.
TEST(Options, UsageListsEveryOption) {
  const std::string u = usage(kInfo);
  for (const char* o : {"--data", "--headless", "--seconds", "--frames", "--frame-every", "--wav", "--log",
                        "--keys", "--scale", "--help", "--version", "--mood"})
    EXPECT_NE(u.find(o), std::string::npos) << o;
}

// A program that reads no data directory (vpccheck) has no --data: its help leaves it out, and
// a missing data directory among its exit statuses, and its command line refuses it.
TEST(Options, DataIsAnOptionOnlyOfAProgramThatReadsData) {
  // A null third field: usage drops --data and every mention of a data directory but keeps the
  // other options.
  const ProgramInfo no_data{"check", "1.0", nullptr, &dummy_entry, {}};
  EXPECT_EQ(usage(no_data).find("--data"), std::string::npos);
  EXPECT_EQ(usage(no_data).find("data directory"), std::string::npos);
  EXPECT_NE(usage(no_data).find("--frames"), std::string::npos);
  // argv is built by hand because parse() always uses kInfo.
  std::string arg0 = "check", arg1 = "--data", arg2 = "dd";
  char* argv[] = {arg0.data(), arg1.data(), arg2.data()};
  HostOptions opts;
  MachineConfig cfg;
  EXPECT_EQ(parse_options(3, argv, no_data, opts, cfg), "unknown option '--data' (try --help)");
}

// The exit statuses the shell gives, each with its cases, and the program's own.
TEST(Options, UsageStatesEveryExitStatus) {
  const std::string u = usage(kInfo);
  // If "Exit status:" were missing, find would return npos and substr would throw, which fails the
  // test.
  const std::string statuses = u.substr(u.find("Exit status:"));
  for (const char* says : {"the program's own", "255 for an error of its own", "2 for a bad command line",
                           "a missing data directory", "outputs that collide", "that another process holds",
                           "an output that cannot be written",
                           "a display lost mid-run", "3 for a machine fault", "128 + the signal"})
    EXPECT_NE(statuses.find(says), std::string::npos) << says;
}

}  // namespace
}  // namespace vpc::host
