#include "modshow/kernel/sync.h"

#include <string>

#include "vpc/pc.h"

namespace modshow {

std::int32_t sync_pos = 0;
syncrow syncro{};
std::array<std::uint8_t, kSyncFields> syncce{};
std::uint8_t syncrdy = 0;
syncrow sync{};
std::array<std::uint8_t, 16> sd_regs{};

namespace {
// The row that the staged values came from last, for the event log.
std::int32_t staged_row = 0;

void apply_staged() {
  if (syncrdy == 0) return;
  syncrdy = 0;
  for (int i = kSyncFields - 1; i >= 0; --i)
    if (syncce[i] != 0) sync[i] = syncro[i];
  vpc::log_event("apply", {std::to_string(staged_row)});
}
}  // namespace

void reset_sync() {
  sync_pos = 0;
  syncro.fill(0);
  syncce.fill(1);
  syncrdy = 0;
  sync.fill(0);
  sd_regs.fill(0);
  staged_row = 0;
}

void synccmd(std::int8_t step) {
  std::int32_t pos = sync_pos + step;
  // Rows exist from 0 to 524 only; a step past either end stays on the last row that exists.
  if (pos < 0) pos = 0;
  if (pos > kSyncRows - 1) pos = kSyncRows - 1;
  sync_pos = pos;
  vpc::cli();
  const syncrow& row = sync_tab[static_cast<std::size_t>(pos)];
  for (int i = kSyncFields - 1; i >= 0; --i) {
    syncce[i] = 0;
    if (row[i] != synckeep) {
      syncro[i] = row[i];
      syncce[i] = 1;
    }
  }
  syncrdy = 1;
  staged_row = pos;
  vpc::log_event("stage", {std::to_string(pos)});
  vpc::sti();
}

void getsync() {
  vpc::cli();
  apply_staged();
  vpc::sti();
}

void s2o() {
  vpc::cli();
  for (int i = 15; i >= 0; --i) sd_regs[i] = static_cast<std::uint8_t>(syncro[i]);
  apply_staged();
  vpc::sti();
}

}  // namespace modshow
