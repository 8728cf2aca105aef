// libFuzzer target: any bytes as an XM file, along the kit's load path. The structure check
// either refuses them with one of its two errors or describes a layout that holds together;
// blanking the sync commands then changes nothing but those cells, leaves a file that passes
// the check with the same shape and no sync commands, and a second blanking changes nothing.
// The blanked image goes to the engine as the kit hands it over (which may refuse it).
// Built by tools/fuzz_xm_file.sh (not part of the test executables).
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "vpc/soundkit/engine.h"
#include "vpc/soundkit/soundkit.h"
#include "vpc/soundkit/xm_file.h"

namespace {

using vpc::soundkit::SyncCell;
using vpc::soundkit::XmLayout;

void check(bool ok) {
  if (!ok) __builtin_trap();
}

std::size_t check_layout(const XmLayout& l) {
  check(l.channels >= 1 && l.channels <= 127 && l.orders >= 1 && l.orders <= 256);
  check(l.samples >= 0 && l.syncs.size() <= 256);
  std::size_t cells = 0;
  for (std::size_t p = 0; p < l.syncs.size(); ++p) {
    const auto& rows = l.syncs[p];
    check(rows.size() <= 256);
    for (std::size_t r = 0; r < rows.size(); ++r) {
      int last = -1;
      for (const SyncCell& s : rows[r]) {
        check(s.channel > last && s.channel < l.channels);
        last = s.channel;
      }
      cells += rows[r].size();
      const auto* got = l.row_syncs(static_cast<int>(p), static_cast<int>(r));
      check(rows[r].empty() ? got == nullptr : got == &rows[r]);
    }
    check(l.row_syncs(static_cast<int>(p), static_cast<int>(rows.size())) == nullptr);
    check(l.row_syncs(static_cast<int>(p), -1) == nullptr);
  }
  check(l.row_syncs(static_cast<int>(l.syncs.size()), 0) == nullptr);
  check(l.row_syncs(-1, 0) == nullptr);
  return cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > (4u << 20)) return 0;
  const std::vector<std::uint8_t> file(data, data + size);
  XmLayout layout;
  const int err = vpc::soundkit::read_xm_layout(file, layout);
  std::vector<std::uint8_t> image = file;
  vpc::soundkit::strip_sync_commands(image);  // also on refused files: it must stay in bounds
  check(image.size() == file.size());
  if (err != vpc::kSoundOk) {
    check(err == vpc::kSoundNotXm || err == vpc::kSoundCorruptModule);
    return 0;
  }
  const std::size_t cells = check_layout(layout);

  // Only sync cells change: every effect byte 32 becomes 0, and so does its parameter.
  std::size_t changed = 0;
  for (std::size_t i = 0; i < file.size(); ++i) {
    if (image[i] == file[i]) continue;
    check(image[i] == 0);
    ++changed;
  }
  check(changed >= cells && changed <= 2 * cells);

  XmLayout stripped;
  check(vpc::soundkit::read_xm_layout(image, stripped) == vpc::kSoundOk);
  check(stripped.channels == layout.channels && stripped.orders == layout.orders &&
        stripped.samples == layout.samples && stripped.syncs.size() == layout.syncs.size());
  for (std::size_t p = 0; p < layout.syncs.size(); ++p)
    check(stripped.syncs[p].size() == layout.syncs[p].size());
  check(check_layout(stripped) == 0);
  std::vector<std::uint8_t> again = image;
  vpc::soundkit::strip_sync_commands(again);
  check(again == image);

  vpc::soundkit::Engine engine;
  const int loaded = engine.load(image);
  check(loaded == vpc::kSoundOk || loaded == vpc::kSoundCorruptModule);
  check((loaded == vpc::kSoundOk) == engine.loaded());
  return 0;
}
