// xmtrace FILE: plays an XM module through the sound kit on a headless machine and prints a
// header line, then one tab-separated line per row played: the virtual time in milliseconds
// since the music started (three decimals; the time the kit hands the row to the program), the
// order position, the pattern, the row, then the row's sync values (effect W) in hexadecimal, in
// channel order.
//
// The kit reads modules only from the machine's data directory, so the file is copied into a
// scratch directory of its own under $TMPDIR first; both are removed as soon as the kit holds
// the module in memory, before the trace starts, and on any ending before that, a stop signal
// or SIGPIPE included.
// Exit status: 0; 2 for a bad command line, a file that cannot be read (a directory, a fifo, a
// device or a file over 64 MB is refused) or one the kit cannot play, a scratch copy that cannot
// be made, or a standard output that cannot be written (one line saying why); 3 when the machine
// faults.
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
#include "vpc/soundkit/errors.h"
#include "vpc/soundkit/kit.h"
#include "vpc/soundkit/soundkit.h"
#include "vpc/soundkit/xm_file.h"
#include "tools/module_file.h"
#include "tools/scratch_dir.h"
#include "tools/trace_output.h"

namespace {

constexpr int kMachineFault = 3;
constexpr vpc::ns_t kStep = 10 * vpc::kNsPerMs;
constexpr vpc::ns_t kLimit = 4 * 3600 * vpc::kNsPerSecond;  // no module plays this long

// What is wrong with a module the kit refuses, as the trace tools say it.
std::string refusal(int err) {
  if (err == vpc::kSoundOutOfMemory) return "larger than the machine's extended memory";
  std::string why = vpc::soundkit::error_message(err);
  if (!why.empty() && why[0] >= 'A' && why[0] <= 'Z') why[0] = static_cast<char>(why[0] - 'A' + 'a');
  return why;
}

int trace(tools::ScratchDir& dir, const std::string& file, tools::TraceOutput& out) {
  vpc::MachineConfig cfg;
  cfg.data_dir = dir.path();
  cfg.settings["setup"] = "auto";
  vpc::Machine m(cfg);
  // stdout is the trace: the kit's console text is dropped, its error stream goes to stderr.
  m.set_console([](int handle, std::string_view text) {
    if (handle == 2) std::fwrite(text.data(), 1, text.size(), stderr);
  });

  vpc::sound_set_defaults();
  vpc::sound_setup_screen();
  vpc::sound_init();
  vpc::SoundModule module = 0;
  const int err = vpc::sound_load_module("module.xm", 1, nullptr, &module);
  // The kit holds the module in memory now: the copy has served.
  dir.remove();
  if (err) return tools::not_playable("xmtrace", file, refusal(err));
  out.put("#time_ms\torder\tpattern\trow\tsync...\n");
  vpc::soundkit::Kit& kit = vpc::soundkit::Kit::of(m);
  vpc::sound_play_module(module, 0);
  const vpc::ns_t start = (m.now() + vpc::kNsPerMs - 1) / vpc::kNsPerMs * vpc::kNsPerMs;
  kit.sync.row_observer = [start, &out](vpc::ns_t t, const vpc::soundkit::Position& p,
                                        const std::vector<vpc::soundkit::SyncCell>* cells) {
    const long long us = (t - start) / vpc::kNsPerUs;
    char field[64];
    std::snprintf(field, sizeof field, "%lld.%03lld\t%d\t%d\t%d", us / 1000, us % 1000, p.order, p.pattern, p.row);
    std::string line = field;
    if (cells)
      for (const auto& c : *cells) {
        std::snprintf(field, sizeof field, "\t%X", static_cast<unsigned>(c.value));
        line += field;
      }
    out.put(line + '\n');
  };
  const vpc::soundkit::Engine& engine = kit.module(module)->engine;
  while (!engine.ended() && m.now() - start < kLimit && !out.failed()) m.spend(kStep);
  vpc::sound_stop_module(module);
  vpc::sound_free_module(module);
  vpc::sound_close();
  return out.finish(0);
}

}  // namespace

int main(int argc, char** argv) {
  const tools::CommandLine cl{
      "xmtrace", "FILE",
      "Plays the XM module FILE through the sound kit on a headless machine and prints a header\n"
      "line, then one tab-separated line per row played: the virtual time in ms since the music\n"
      "started, the order position, the pattern, the row, then the row's sync values (effect W)\n"
      "in hexadecimal, in channel order.\n"
      "The file is copied into a scratch directory under $TMPDIR while the module is loaded.\n"
      "Exit status: 0; 2 for a bad command line, a file that cannot be read or played, a scratch\n"
      "copy that cannot be made, or a standard output that cannot be written (one line on stderr\n"
      "says why); 3 when the machine faults.\n",
      {}};
  std::string file;
  std::map<std::string, std::string, std::less<>> values;
  if (const int status = tools::parse_command_line(cl, argc, argv, file, values); status >= 0) return status;
  const auto bytes = tools::read_module_file("xmtrace", file.c_str());
  if (!bytes) return tools::kBadInput;
  // The kit measures a file against its memory before it reads it; what is not an XM module at
  // all is said so here, whatever its size.
  vpc::soundkit::XmLayout layout;
  if (const int err = vpc::soundkit::read_xm_layout(*bytes, layout)) return tools::not_playable("xmtrace", file, refusal(err));
  tools::TraceOutput out("xmtrace");
  tools::ScratchDir dir;
  if (const int err = dir.create("xmtrace")) {
    std::fprintf(stderr, "xmtrace: cannot create a scratch directory in %s: %s\n",
                 tools::as_field(dir.parent()).c_str(), std::strerror(err));
    return tools::kBadInput;
  }
  if (const int err = dir.write("module.xm", *bytes)) {
    std::fprintf(stderr, "xmtrace: cannot write the module into %s: %s\n", tools::as_field(dir.path()).c_str(),
                 std::strerror(err));
    return tools::kBadInput;
  }
  try {
    return trace(dir, file, out);
  } catch (const vpc::Terminate&) {  // the kit ended the run: its message is on stderr
    return kMachineFault;
  } catch (const vpc::Fault& f) {
    std::fprintf(stderr, "xmtrace: machine fault: %s\n", f.message.c_str());
    return kMachineFault;
  }
}
