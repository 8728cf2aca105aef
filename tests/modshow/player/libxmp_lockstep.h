// The player and libxmp (in ProTracker mode) playing one MOD file side by side, a tick at a
// time, for the tests that compare them; and the Debian game modules they are compared on.
#pragma once
#include <xmp.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/modshow/player/modfixture.h"

namespace modfixture {

class Lockstep {
 public:
  explicit Lockstep(const std::vector<std::uint8_t>& file) : r(file) {
    if (r.fault != modshow::kModOk) {
      refused = "player refused the module";
      return;
    }
    c_ = xmp_create_context();
    std::vector<std::uint8_t> copy = file;
    if (xmp_load_module_from_memory(c_, copy.data(), static_cast<long>(copy.size())) != 0) {
      refused = "libxmp refused the module";
      return;
    }
    loaded_ = true;
    // The tests read libxmp's channel state, not its sound: a low rate mixes least.
    // The player mode can only be set once the player has started; before, libxmp keeps the mode
    // it guessed from the file, which for some modules is not ProTracker's.
    if (xmp_start_player(c_, 8000, XMP_FORMAT_MONO) != 0 ||
        xmp_set_player(c_, XMP_PLAYER_MODE, XMP_MODE_PROTRACKER) != 0) {
      refused = "libxmp did not start in ProTracker mode";
      return;
    }
    started_ = true;
    r.leadin();
  }
  ~Lockstep() {
    if (started_) xmp_end_player(c_);
    if (loaded_) xmp_release_module(c_);
    if (c_ != nullptr) xmp_free_context(c_);
  }
  Lockstep(const Lockstep&) = delete;
  Lockstep& operator=(const Lockstep&) = delete;

  // Plays one tick in both. False (and nothing compared) at libxmp's end or first loop, or when
  // the player wraps or jumps back: the song's end is where the two part ways by design.
  bool step() {
    if (!refused.empty() || xmp_play_frame(c_) != 0) return false;
    xmp_get_frame_info(c_, &fi);
    if (fi.loop_count > 0) return false;
    // Whether this tick reads a new row or starts a held one again, as playtick decides it.
    const bool rowtick = r.p.ps.tick + 1 >= r.p.ps.speed;
    newrow = rowtick && r.p.ps.delaycount == 0;
    held = rowtick && r.p.ps.delaycount != 0;
    r.p.playtick();
    if (r.p.playpos < lastpos_) return false;
    lastpos_ = r.p.playpos;
    return true;
  }
  // libxmp counts the ticks of a held row (pattern delay) on past the speed; the player starts
  // the held row at tick 0 again.
  int xmp_tick() const { return fi.speed > 0 ? fi.frame % fi.speed : fi.frame; }
  // Empty when both are at the same position, row and tick; else both places.
  std::string timeline_mismatch() const {
    if (fi.pos == r.p.playpos && fi.row == r.p.playrow && xmp_tick() == r.p.ps.tick) return "";
    return "libxmp " + place(fi.pos, fi.row, xmp_tick()) + ", player " +
           place(r.p.playpos, r.p.playrow, r.p.ps.tick);
  }
  static std::string place(int pos, int row, int tick) {
    return std::to_string(pos) + "/" + std::to_string(row) + "/" + std::to_string(tick);
  }

  std::string refused;  // empty when both took the module
  Playing r;
  xmp_frame_info fi{};
  bool newrow = false;  // the last step read a new row
  bool held = false;    // the last step was the first tick of a held row (pattern delay)

 private:
  xmp_context c_ = nullptr;
  bool loaded_ = false;
  bool started_ = false;
  int lastpos_ = 0;
};

// The MOD files of Debian's tecnoballz-data and freedroid-data packages (.ci/packages-test),
// sorted; empty when they are not installed.
inline std::vector<std::filesystem::path> debian_modules() {
  std::vector<std::filesystem::path> files;
  for (const char* d : {"/usr/share/games/tecnoballz/musics", "/usr/share/games/freedroid/sound"}) {
    if (!std::filesystem::is_directory(d)) continue;
    for (const auto& e : std::filesystem::directory_iterator(d)) {
      if (e.path().extension() == ".mod") files.push_back(e.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// An XM module under a .mod name (tecnoballz-data): libxmp plays it, the player refuses it.
inline bool xm_named_mod(const std::filesystem::path& f) {
  return f.filename() == "area1-game2.mod";
}

inline std::vector<std::uint8_t> read_file(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

constexpr const char* kNoDebianModules =
    "no MOD files found: install the Debian packages tecnoballz-data and freedroid-data "
    "(listed in .ci/packages-test)";

}  // namespace modfixture
