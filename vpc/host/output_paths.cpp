#include "vpc/host/output_paths.h"

#include <sys/stat.h>

#include <filesystem>
#include <iterator>
#include <system_error>
#include <vector>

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
};

Place place(std::string label, const std::string& name) {
  Place p{std::move(label), resolve(name)};
  p.exists = ::stat(name.c_str(), &p.st) == 0;
  return p;
}

bool same_inode(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool is_null_device(const Place& p) {
  struct stat null {};
  return p.exists && S_ISCHR(p.st.st_mode) && ::stat("/dev/null", &null) == 0 && p.st.st_rdev == null.st_rdev;
}

bool same_file(const Place& a, const Place& b) {
  if (a.exists != b.exists) return false;
  if (!a.exists) return a.path == b.path;
  return same_inode(a.st, b.st) && !is_null_device(a);
}

// True when `p` is `dir` or lies below it, by their resolved paths.
bool is_within(const fs::path& p, const fs::path& dir) {
  auto it = p.begin();
  for (const fs::path& part : dir) {
    if (it == p.end() || *it != part) return false;
    ++it;
  }
  return true;
}

// True when `p` or one of the directories above it is the directory `dir` (compared by inode,
// so that another mount of the same directory counts).
bool lies_in(const Place& p, const struct stat& dir) {
  for (fs::path a = p.path;; a = a.parent_path()) {
    struct stat st {};
    if (::stat(a.c_str(), &st) == 0 && same_inode(st, dir)) return true;
    if (a == a.parent_path()) return false;
  }
}

// The names the frame writer gives its PNG files: frame_*.png.
bool is_frame_name(const std::string& name) {
  return name.size() > 10 && name.starts_with("frame_") && name.ends_with(".png");
}

std::string quoted(const std::string& s) { return "'" + s + "'"; }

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

// The frames an earlier run left in `dir`, which a run overwrites. Where none of the files to
// compare them with has a second name (`hard_links` false), a frame that is a plain file can
// only be met under its own name, which check_output_paths() catches by its path: only the
// links among the frames are then looked up, so that a directory of many frames costs little.
std::vector<Place> existing_frames(const std::string& dir, const std::string& label, bool hard_links) {
  std::vector<Place> frames;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (!is_frame_name(name) || (!hard_links && !it->is_symlink(type_ec) && !type_ec)) continue;
    // Compared by inode only: a path of its own is not needed, the directory stands for it.
    Place f{quoted(it->path().string()) + " of " + label, {}};
    f.exists = ::stat(it->path().c_str(), &f.st) == 0;
    if (f.exists) frames.push_back(std::move(f));
  }
  return frames;
}

bool has_hard_links(const std::vector<Place>& files) {
  for (const Place& f : files)
    if (f.exists && S_ISREG(f.st.st_mode) && f.st.st_nlink > 1) return true;
  return false;
}

// The outputs against the data directory and its files.
std::string check_inputs(const std::vector<Place>& outputs, const std::vector<Place>& inputs,
                         const std::string& data_dir, const struct stat& dir) {
  for (const Place& o : outputs) {
    for (const Place& in : inputs)
      if (o.exists && same_inode(o.st, in.st)) return o.label + " is the program's input file " + in.label;
    if (o.exists && same_inode(o.st, dir)) return o.label + " is the data directory";
    if (!o.path.empty() && lies_in(o, dir))
      return o.label + " lies in the data directory " + quoted(data_dir) + ", which holds the program's files";
  }
  return "";
}

}  // namespace

std::string check_output_paths(const HostOptions& opts, const std::string& data_dir) {
  std::vector<Place> files;  // --wav and --log
  if (!opts.wav_path.empty()) files.push_back(place("--wav " + quoted(opts.wav_path), opts.wav_path));
  if (!opts.log_path.empty()) files.push_back(place("--log " + quoted(opts.log_path), opts.log_path));
  struct stat data {};
  const bool reads_data = !data_dir.empty() && ::stat(data_dir.c_str(), &data) == 0;
  const std::vector<Place> inputs = reads_data ? input_files(data_dir) : std::vector<Place>{};

  // The frame directory, its index and the frames already in it.
  std::vector<Place> outputs = files;
  std::vector<Place> frames;
  if (!opts.frames_dir.empty()) {
    const std::string label = "--frames " + quoted(opts.frames_dir);
    outputs.push_back(place(label, opts.frames_dir));
    const std::string index = (fs::path(opts.frames_dir) / "frames.tsv").string();
    frames.push_back(place(quoted(index) + " of " + label, index));
    std::vector<Place> old = existing_frames(opts.frames_dir, label, has_hard_links(files) || has_hard_links(inputs));
    frames.insert(frames.end(), std::make_move_iterator(old.begin()), std::make_move_iterator(old.end()));
    outputs.insert(outputs.end(), frames.begin(), frames.end());
  }

  if (reads_data)
    if (std::string err = check_inputs(outputs, inputs, data_dir, data); !err.empty()) return err;

  if (files.size() == 2 && same_file(files[0], files[1]))
    return files[0].label + " and " + files[1].label + " are one file";
  if (opts.frames_dir.empty()) return "";
  const Place& dir = outputs[files.size()];
  for (const Place& f : files) {
    if (same_file(f, dir)) return f.label + " is the frame directory of " + dir.label;
    if (is_within(dir.path, f.path)) return f.label + " would hold the frame directory of " + dir.label;
    if (f.path.parent_path() == dir.path && is_frame_name(f.path.filename().string()))
      return f.label + " is a frame file of " + dir.label;
    for (const Place& fr : frames)
      if (same_file(f, fr)) return f.label + " and " + fr.label + " are one file";
  }
  return "";
}

}  // namespace vpc::host
