#include "vpc/host/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "vpc/host/frame_names.h"
#include "vpc/host/file_identity.h"

namespace vpc::host {

namespace {

namespace fs = std::filesystem;

// The absolute path `name` leads to, with the links along its existing part resolved. A link
// that ends it is followed even where its target does not exist yet: opening the name creates
// that target.
fs::path resolve(const std::string& name) {
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  for (int hops = 0; hops < 40; ++hops) {
    const fs::path w = fs::weakly_canonical(p, ec);
    p = ec ? p.lexically_normal() : w;
    if (!p.has_filename()) p = p.parent_path();  // "dir/"
    if (!fs::is_symlink(fs::symlink_status(p, ec))) break;
    const fs::path target = fs::read_symlink(p, ec);
    if (ec) break;
    p = p.parent_path() / target;  // an absolute target replaces the path
  }
  return p;
}

// A file as the run would open it.
struct Place {
  std::string label;  // how messages name it: "--wav 'a.wav'"
  fs::path path;      // resolve()d
  bool exists = false;
  struct stat st {};
  bool dir_exists = false;  // the directory that holds it (by its resolved path) exists
  struct stat dir {};
  std::string option, given;  // an output's option ("--wav") and its value as given; else empty
};

Place place(std::string label, const std::string& name) {
  Place p;
  p.label = std::move(label);
  p.path = resolve(name);
  p.exists = ::stat(name.c_str(), &p.st) == 0;
  p.dir_exists = ::stat(p.path.parent_path().c_str(), &p.dir) == 0 && S_ISDIR(p.dir.st_mode);
  return p;
}

bool is_null_device(const Place& p) { return p.exists && host::is_null_device(p.st); }

// A name that does not exist yet is the name in its directory: two such names are one file when
// their directories are one (by device and inode, so that another mount of the directory
// counts) and the names are the same; where a directory is not there yet either, by paths.
bool same_name(const Place& a, const Place& b) {
  if (a.dir_exists && b.dir_exists) return same_inode(a.dir, b.dir) && a.path.filename() == b.path.filename();
  return a.path == b.path;
}

bool same_file(const Place& a, const Place& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return same_name(a, b);
  return same_inode(a.st, b.st) && !is_null_device(a);
}

// True when the path `p` is `dir` or lies below it, by their resolved paths alone (for names
// that may not exist yet).
bool path_is_under(const fs::path& p, const fs::path& dir) {
  auto it = p.begin();
  for (const fs::path& part : dir) {
    if (it == p.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// True when `p` or one of the directories above it is the existing directory `dir`, by device
// and inode (so that another mount of the same directory counts).
bool is_inside_directory(const Place& p, const struct stat& dir) {
  for (fs::path a = p.path;; a = a.parent_path()) {
    struct stat st {};
    if (::stat(a.c_str(), &st) == 0 && same_inode(st, dir)) return true;
    if (a == a.parent_path()) return false;
  }
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

// The output `name` of the option `option`.
Place output_place(const std::string& option, const std::string& name) {
  Place p = place(option_label(option, name), output_file_name(name));
  p.option = option;
  p.given = name;
  return p;
}

// The files of the data directory, the program's inputs.
std::vector<Place> input_files(const std::string& data_dir) {
  std::vector<Place> files;
  std::error_code ec;
  for (fs::directory_iterator it(data_dir, ec), end; !ec && it != end; it.increment(ec)) {
    Place f = place(quoted(it->path().string()), it->path().string());
    if (f.exists && S_ISREG(f.st.st_mode)) files.push_back(std::move(f));
  }
  return files;
}

// The outputs against the data directory and its files.
std::string check_inputs(const std::vector<Place>& outputs, const std::vector<Place>& inputs,
                         const std::string& data_dir, const struct stat& dir) {
  for (const Place& o : outputs) {
    for (const Place& in : inputs)
      if (o.exists && same_inode(o.st, in.st)) return o.label + " is the program's input file " + in.label;
    if (o.exists && same_inode(o.st, dir)) return o.label + " is the data directory";
    if (!o.path.empty() && is_inside_directory(o, dir))
      return o.label + " lies in the data directory " + quoted(data_dir) + ", which holds the program's files";
  }
  return "";
}

}  // namespace

std::string output_file_name(const std::string& given) { return given == "-" ? "/dev/stdout" : given; }

std::string option_label(std::string_view option, const std::string& value) {
  return std::string(option) + " " + quoted(value);
}

std::string frame_file_refusal(std::string_view option, const std::string& output, const std::string& frames_dir) {
  return option_label(option, output) + " is a file of the frame directory of " + option_label("--frames", frames_dir);
}

std::string check_output_paths(const HostOptions& opts, const std::string& data_dir) {
  std::vector<Place> files;  // --wav and --log
  if (!opts.wav_path.empty()) files.push_back(output_place("--wav", opts.wav_path));
  if (!opts.log_path.empty()) files.push_back(output_place("--log", opts.log_path));
  struct stat data {};
  const bool reads_data = !data_dir.empty() && ::stat(data_dir.c_str(), &data) == 0;
  const std::vector<Place> inputs = reads_data ? input_files(data_dir) : std::vector<Place>{};

  // The frame directory and its index. The frames need no check: each is written as a new file
  // that replaces what stood under its name, never through it.
  std::vector<Place> outputs = files;
  if (!opts.frames_dir.empty()) {
    const std::string label = option_label("--frames", opts.frames_dir);
    outputs.push_back(place(label, opts.frames_dir));
    const std::string index = (fs::path(opts.frames_dir) / kFrameIndexName).string();
    outputs.push_back(place(quoted(index) + " of " + label, index));
  }

  if (reads_data)
    if (std::string err = check_inputs(outputs, inputs, data_dir, data); !err.empty()) return err;

  if (files.size() == 2 && same_file(files[0], files[1]))
    return files[0].label + " and " + files[1].label + " are one file";
  if (opts.frames_dir.empty()) return "";
  const Place& dir = outputs[files.size()];
  const Place& index = outputs[files.size() + 1];
  for (const Place& f : files) {
    if (same_file(f, dir)) return f.label + " is the frame directory of " + dir.label;
    if (path_is_under(dir.path, f.path)) return f.label + " would hold the frame directory of " + dir.label;
    // One of the frame directory's own names there (the index's included), reached by any way;
    // the index under another name (a hard link) is another name of one file.
    const bool in_dir = f.dir_exists && dir.exists ? same_inode(f.dir, dir.st) : f.path.parent_path() == dir.path;
    if (in_dir && is_frame_directory_name(f.path.filename().string()))
      return frame_file_refusal(f.option, f.given, opts.frames_dir);
    if (same_file(f, index)) return f.label + " and " + index.label + " are one file";
  }
  return "";
}

}  // namespace vpc::host
