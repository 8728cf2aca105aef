// libFuzzer target: the DOS file layer driven by arbitrary names and handle calls against a
// small data directory next to files it must never reach (a file outside, links leading out,
// into a subdirectory, to directories, in a loop or nowhere, a FIFO, names that are not 8.3).
// A name is "file not found" or opens a regular file directly inside the directory whose DOS
// name is the name's, and the name of every such file opens. Every file holds its own marker
// text, so reading it shows which file was opened. Reads, seeks, closes and streams follow a
// model of the handles.
// Built by tools/fuzz_dos_names.sh (not part of the test executables).
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "vpc/services/files.h"

namespace {

namespace fs = std::filesystem;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Scene {
  fs::path top;   // holds the data directory and the files outside it
  fs::path data;
  std::map<std::string, std::string> inside;  // marker text -> the DOS name that opens it
  std::set<std::string> found;                 // the DOS names that must open
};

void put(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

const Scene& scene() {
  static const Scene s = [] {
    Scene s;
    // In the working directory: libFuzzer ends most runs without the atexit handlers, so the
    // run script removes what is left.
    s.top = fs::current_path() / ("scratch." + std::to_string(::getpid()));
    s.data = s.top / "data";
    fs::remove_all(s.top);
    fs::create_directories(s.data / "SUB");
    const auto in = [&](const char* host, const char* dos) {
      put(s.data / host, std::string("in:") + host);
      s.inside[std::string("in:") + host] = dos;
      s.found.insert(dos);
    };
    in("DANE.DAT", "DANE.DAT");
    in("quendral.xm", "QUENDRAL.XM");
    in("DUP.DAT", "DUP.DAT");  // wins over dup.dat: smaller in byte order
    in("a", "A");
    in("x.", "X");
    in("{}~!#$%&.'()", "{}~!#$%&.'()");
    in("Mi-x_9@^.`1", "MI-X_9@^.`1");
    put(s.data / "dup.dat", "lost:dup.dat");
    put(s.data / "long_name_file.txt", "lost:long");
    put(s.data / "sp ace.dat", "lost:space");
    put(s.data / "SUB" / "INNER.DAT", "out:inner");
    put(s.top / "OUTSIDE.DAT", "out:outside");
    put(s.top / "DATA", "out:data");
    fs::create_symlink("../OUTSIDE.DAT", s.data / "OUT.LNK");
    fs::create_symlink(s.top / "OUTSIDE.DAT", s.data / "ABS.LNK");
    fs::create_symlink("SUB", s.data / "DIR.LNK");
    fs::create_symlink("SUB/INNER.DAT", s.data / "INDIR.LNK");
    fs::create_symlink("..", s.data / "UP.LNK");
    fs::create_symlink("nothing", s.data / "GONE.LNK");
    fs::create_symlink("LOOP.LNK", s.data / "LOOP.LNK");
    fs::create_symlink("DANE.DAT", s.data / "IN.LNK");  // stays inside: allowed, reads DANE.DAT
    s.found.insert("IN.LNK");
    check(::mkfifo((s.data / "FIFO.P").c_str(), 0600) == 0);
    std::atexit([] { fs::remove_all(scene().top); });
    return s;
  }();
  return s;
}

// The DOS name's rules seen from outside: at most 8.3, allowed characters, upper case, and the
// input itself apart from case and one empty extension.
std::string lower(std::string t) {
  for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return t;
}

void check_dos_name(const std::string& name, const std::optional<std::string>& got) {
  if (!got) return;
  const std::string& d = *got;
  const auto dot = d.find('.');
  const std::size_t base = dot == std::string::npos ? d.size() : dot;
  const std::size_t ext = dot == std::string::npos ? 0 : d.size() - dot - 1;
  check(base >= 1 && base <= 8 && ext <= 3 && (dot == std::string::npos || ext >= 1));
  for (std::size_t i = 0; i < d.size(); ++i) {
    const char c = d[i];
    check(i == dot || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
          std::string_view("!#$%&'()-@^_`{}~").find(c) != std::string_view::npos);
  }
  check(lower(name) == lower(d) || lower(name) == lower(d) + ".");
  check(vpc::dos_name(d) == got);
}

struct Model {
  bool open = false;
  std::uint32_t size = 0;
  std::uint32_t pos = 0;
  bool stream = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Scene& s = scene();
  FuzzedDataProvider in(data, size);
  vpc::FileLayer files;
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: files.set_directory(s.data.string()); break;
    case 1: files.set_directory(s.data.string() + "/"); break;
    case 2: files.set_directory((s.data / "SUB" / "..").string()); break;
  }
  Model model[vpc::FileLayer::kHandles];
  vpc::Stream* streams[vpc::FileLayer::kHandles] = {};
  for (int step = 0; step < 64 && in.remaining_bytes() > 0; ++step) {
    const auto h = in.ConsumeIntegralInRange<std::uint16_t>(0, vpc::FileLayer::kHandles + 1);
    Model* m = h < vpc::FileLayer::kHandles ? &model[h] : nullptr;
    const bool live = m && m->open;
    switch (in.ConsumeIntegralInRange(0, 5)) {
      case 0: {  // open a name; read the whole file to see which one it is
        const std::string name = in.ConsumeRandomLengthString(24);
        const auto dos = vpc::dos_name(name);
        check_dos_name(name, dos);
        const auto r = files.open(name);
        int used = 0;
        for (const Model& x : model) used += x.open;
        if (!r.ok()) {
          check((r.error == vpc::kDosFileNotFound && !(dos && s.found.count(*dos))) ||
                (r.error == vpc::kDosTooManyOpenFiles &&
                 used == vpc::FileLayer::kHandles - vpc::FileLayer::kFirstFile));
          break;
        }
        check(dos.has_value() && r.value >= vpc::FileLayer::kFirstFile &&
              r.value < vpc::FileLayer::kHandles && !model[r.value].open);
        const auto fh = static_cast<std::uint16_t>(r.value);
        const auto left = files.remaining(fh);
        check(left.ok() && left.value < 64);
        char text[64] = {};
        const auto got = files.read(fh, reinterpret_cast<std::uint8_t*>(text), 64);
        check(got.ok() && got.value == left.value);
        const auto it = s.inside.find(std::string(text, got.value));
        check(it != s.inside.end() && (it->second == *dos || *dos == "IN.LNK"));
        check(files.seek(fh, 0, 0).ok());
        model[fh] = Model{true, got.value, 0, false};
        break;
      }
      case 1: {  // read
        const auto n = in.ConsumeIntegralInRange<std::uint32_t>(0, 80);
        std::uint8_t buf[80];
        const auto r = files.read(h, buf, n);
        check(r.ok() == live);
        if (!live) break;
        const std::uint32_t left = m->pos < m->size ? m->size - m->pos : 0;
        check(r.value == (n < left ? n : left));
        m->pos += r.value;
        break;
      }
      case 2: {  // seek
        const auto offset = in.ConsumeIntegral<std::int64_t>();
        const int method = in.ConsumeIntegralInRange(-1, 3);
        const auto r = files.seek(h, offset, method);
        if (!live) {
          check(r.error == vpc::kDosInvalidHandle);
          break;
        }
        if (method < 0 || method > 2) {
          check(r.error == vpc::kDosInvalidFunction);
          break;
        }
        const __int128 from = method == 0 ? 0 : method == 1 ? m->pos : m->size;
        const __int128 want = from + offset;
        if (want < 0 || want > std::numeric_limits<std::uint32_t>::max()) {
          check(r.error == vpc::kDosSeekError);
          break;
        }
        check(r.ok() && r.value == want);
        m->pos = r.value;
        break;
      }
      case 3:  // close
        check((files.close(h) == vpc::kDosOk) == live);
        if (live) {
          check(!files.is_open(h));
          *m = Model{};  // a stream on the handle stays, as on DOS, and fails to close
        }
        break;
      case 4: {  // remaining
        const auto r = files.remaining(h);
        check(r.ok() == live && files.is_open(h) == live);
        if (live) check(r.value == (m->pos < m->size ? m->size - m->pos : 0));
        break;
      }
      case 5: {  // a stream on the handle, or closing one
        if (m && streams[h] && in.ConsumeBool()) {
          check(files.close_stream(streams[h]) == live && !files.is_open(h));
          *m = Model{};
          streams[h] = nullptr;
          break;
        }
        vpc::Stream* st = files.open_stream(h);
        check((st != nullptr) == live);
        if (st) {
          check(files.is_stream(st) && st->handle == h);
          streams[h] = st;
        }
        break;
      }
    }
  }
  return 0;
}
