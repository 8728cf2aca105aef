// The structure of an XM file as the kit needs it before the engine sees it: a check that every
// pattern, instrument and sample the header announces lies inside the file, the sync commands
// (effect W, number 32) of every pattern row in channel order, and a copy of the file with those
// cells blanked so that the engine plays the music exactly as without them.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

namespace vpc::soundkit {

// One sync command: the channel it sits in and its parameter byte.
struct SyncCell {
  std::uint8_t channel = 0;
  std::uint8_t value = 0;
};

struct XmLayout {
  int channels = 0;
  int orders = 0;
  int samples = 0;  // over all instruments
  // syncs[pattern][row]: the row's sync commands in channel order.
  std::vector<std::vector<std::vector<SyncCell>>> syncs;

  const std::vector<SyncCell>* row_syncs(int pattern, int row) const;
};

// Checks the file and fills `layout`. Returns kSoundOk, kSoundNotXm (no XM signature: also an
// empty file) or kSoundCorruptModule (a field out of range, or data cut short).
int read_xm_layout(std::span<const std::uint8_t> file, XmLayout& layout);

// Blanks every sync command in place (effect and parameter set to 0, a no-op in XM), keeping
// the packed layout byte for byte. `file` must have passed read_xm_layout.
void strip_sync_commands(std::span<std::uint8_t> file);

}  // namespace vpc::soundkit
