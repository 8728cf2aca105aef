/*
 * Parses the command line into HostOptions, and a program's own options into MachineConfig, and
 * builds the --help text from the same tables. parse_options splits each argument into a name and
 * a value. It looks the name up in kCommon, filtered by offered(), and in ProgramInfo::options,
 * then hands the value to apply_common or to the option's own apply. The first non-empty message
 * returned stops the parse. parse_seconds turns decimal text into exact nanoseconds, and parse_int
 * bounds whole numbers.
 */
#include "vpc/host/options.h"

#include <cctype>
#include <cstring>

#include "vpc/services/environment.h"

namespace vpc::host {

namespace {

constexpr std::int64_t kMaxSeconds = 1000000;  // a run limit of over eleven days is a typo
constexpr int kMaxFrameEvery = 1000000;

bool parse_int(std::string_view text, int lo, int hi, int& out) {
  if (text.empty() || text.size() > 9) return false;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// One row of the common-option table, read both by parse_options and by usage.
struct Common {
  const char* name;
  const char* value_name;  // nullptr: a flag
  const char* help;
};

constexpr Common kCommon[] = {
    {"--data", "DIR", "directory the program's files are read from"},
    {"--headless", nullptr, "no window and no sound device: virtual time runs flat out"},
    {"--seconds", "S", "stop after S virtual seconds"},
    {"--frames", "DIR", "write retrace frames as PNG files into DIR, listed in DIR/frames.tsv (PNG files "
                        "already there stay)"},
    {"--frame-every", "N", "with --frames: write every Nth frame (default 1)"},
    {"--wav", "FILE", "write the sound as a 48 kHz 16-bit stereo WAV file (- for the standard output)"},
    {"--log", "FILE", "write the event log (- for the standard output)"},
    {"--keys", "T:KEY,...", "press KEY at virtual second T (the keys are below)"},
    {"--scale", "N", "window size: N times 320x240 (default 3)"},
    {"--help", nullptr, "show this text"},
    {"--version", nullptr, "show the version"},
};

// --data is an option only of a program that reads a data directory.
bool offered(const Common& c, const ProgramInfo& info) {
  return info.data_name || std::string_view(c.name) != "--data";
}

// Returns "" or a one-line message. Flag names never reach here, and names it does not list fall
// through to "".
std::string apply_common(std::string_view name, std::string_view value, HostOptions& o) {
  if (name == "--data") {
    if (value.empty()) return "--data needs a directory";
    o.data_dir = value;
  } else if (name == "--seconds") {
    const SecondsFault fault = parse_seconds(value, kMaxSeconds, o.run_limit);
    const std::string given = ", not '" + std::string(value) + "'";
    if (fault == SecondsFault::kEmpty) return "--seconds needs a number of seconds";
    if (fault == SecondsFault::kNotDecimal)
      return "--seconds wants a decimal number of seconds, digits with an optional point (90, 2.5)" + given;
    if (fault == SecondsFault::kTooFine)
      return "--seconds takes at most 9 decimals (the run limit is exact to the nanosecond)" + given;
    // This catches kNegative, kTooLarge and also a parsed zero. For example, "0" yields kNone with
    // run_limit 0, which would mean no limit at all, so it is refused.
    if (fault != SecondsFault::kNone || o.run_limit <= 0)
      return "--seconds wants a number of seconds above 0 and up to " + std::to_string(kMaxSeconds) + given;
  } else if (name == "--frames") {
    if (value.empty()) return "--frames needs a directory";
    // As --wav and --log have it, - is the standard output, which holds no directory.
    if (value == "-") return "--frames needs a directory, and - is the standard output (./- names a directory -)";
    o.frames_dir = value;
  } else if (name == "--frame-every") {
    if (!parse_int(value, 1, kMaxFrameEvery, o.frame_every))
      return "--frame-every wants a whole number from 1 to " + std::to_string(kMaxFrameEvery) + ", not '" +
             std::string(value) + "'";
  } else if (name == "--wav") {
    if (value.empty()) return "--wav needs a file name";
    o.wav_path = value;
  } else if (name == "--log") {
    if (value.empty()) return "--log needs a file name";
    o.log_path = value;
  } else if (name == "--keys") {
    // parse_keys appends, so several --keys options add up rather than replace each other.
    return parse_keys(value, o.keys);
  } else if (name == "--scale") {
    if (!parse_int(value, 1, 16, o.scale))
      return "--scale wants a whole number from 1 to 16, not '" + std::string(value) + "'";
  }
  return "";
}

}  // namespace

// Form is checked before sign, so "-x" is kNotDecimal while "-5" is kNegative, and "." alone (no
// digits) is kNotDecimal. For example, "2.5" gives whole "2" and decimals "5". The frac loop pads
// to nine places, giving 500000000, and out is 2 * kNsPerSecond + 500000000.
SecondsFault parse_seconds(std::string_view text, std::int64_t max_seconds, ns_t& out) {
  if (text.empty()) return SecondsFault::kEmpty;
  const bool minus = text[0] == '-';
  if (minus) text.remove_prefix(1);
  // The form first (digits, then a point and digits, at least one digit in all), then the value.
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view decimals = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  const auto digits_only = [](std::string_view s) {
    for (const char c : s)
      if (c < '0' || c > '9') return false;
    return true;
  };
  if (!digits_only(whole) || !digits_only(decimals) || whole.size() + decimals.size() == 0)
    return SecondsFault::kNotDecimal;
  if (minus) return SecondsFault::kNegative;
  if (decimals.size() > 9) return SecondsFault::kTooFine;
  std::int64_t seconds = 0;
  for (const char c : whole) {
    seconds = seconds * 10 + (c - '0');
    // Checking after each digit keeps seconds at most max_seconds * 10 + 9, so any number of
    // digits cannot overflow.
    if (seconds > max_seconds) return SecondsFault::kTooLarge;
  }
  std::int64_t frac = 0;
  for (std::size_t i = 0; i < 9; ++i) frac = frac * 10 + (i < decimals.size() ? decimals[i] - '0' : 0);
  // The maximum itself is allowed: "1000000.000" passes, but "1000000.000000001" is too large.
  if (seconds == max_seconds && frac > 0) return SecondsFault::kTooLarge;
  out = seconds * kNsPerSecond + frac;
  return SecondsFault::kNone;
}

std::string parse_options(int argc, char** argv, const ProgramInfo& info, HostOptions& opts,
                          MachineConfig& cfg) {
  bool frame_every_given = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    std::string_view name = arg;
    std::string_view value;
    bool has_value = false;
    // Every argument must start with "--"; a lone "-" or a bare word ends the parse.
    if (arg.rfind("--", 0) == 0) {
      const std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        has_value = true;
      }
    } else {
      return "unexpected argument '" + std::string(arg) + "' (try --help)";
    }

    const Common* common = nullptr;
    for (const Common& c : kCommon)
      if (name == c.name && offered(c, info)) common = &c;
    const ExtraOption* extra = nullptr;
    for (const ExtraOption& e : info.options)
      if (name == e.name) extra = &e;
    if (!common && !extra) return "unknown option '" + std::string(name) + "' (try --help)";

    // A program option always takes a value and, when its name matches a common one, it wins here
    // and at the apply below.
    const bool wants_value = extra || common->value_name;
    if (!wants_value) {
      if (has_value) return "option " + std::string(name) + " takes no value";
      if (name == "--headless") opts.headless = true;
      if (name == "--help") opts.help = true;
      if (name == "--version") opts.version = true;
      continue;
    }
    if (!has_value) {
      if (i + 1 >= argc) return "option " + std::string(name) + " needs a value";
      // The next argument is taken as it stands, even if it starts with "--". For example, "--log
      // --help" writes the log to a file named --help.
      value = argv[++i];
    }
    if (name == "--frame-every") frame_every_given = true;
    const std::string err = extra ? extra->apply(value, cfg) : apply_common(name, value, opts);
    if (!err.empty()) return err;
  }
  // This check runs after the loop, so --frame-every and --frames may come in either order.
  if (frame_every_given && opts.frames_dir.empty()) return "--frame-every needs --frames";
  // The machine hands the environment to the program in one DOS block of bounded size.
  if (std::string env = environment_error(cfg); !env.empty()) return env;
  return "";
}

std::string usage(const ProgramInfo& info) {
  std::string s = std::string("usage: ") + info.name + " [options]\n\noptions:\n";
  const auto line = [&s](const char* name, const char* value_name, const char* help) {
    std::string left = std::string("  ") + name;
    if (value_name) left += std::string(" ") + value_name;
    // Pads the option column to 26 characters. For example, "  --frame-every N" (17 characters)
    // gets nine spaces, and a longer entry is followed by two spaces instead.
    if (left.size() < 26) left.resize(26, ' ');
    else left += "  ";
    s += left + help + "\n";
  };
  // Program options are listed before the common ones.
  for (const ExtraOption& e : info.options) line(e.name, e.value_name, e.help);
  for (const Common& c : kCommon)
    if (offered(c, info)) line(c.name, c.value_name, c.help);
  s += std::string("\nKeys of --keys: ") + kKeyNames + ".";
  if (info.data_name) s += std::string("\nThe data directory defaults to data/") + info.data_name + " beside the program.";
  s += std::string("\nExit status: the program's own (0 when it ends well, 255 for an error of its own, said in a "
                   "line of its own); 2 for a bad command line, ") +
       (info.data_name ? "a missing data directory, " : "") +
       "outputs that collide or that another process holds, an output that cannot be written or a display lost "
       "mid-run; 3 for a machine fault; 128 + the signal for a stop by Ctrl-C, SIGTERM or SIGHUP.\n";
  return s;
}

}  // namespace vpc::host
