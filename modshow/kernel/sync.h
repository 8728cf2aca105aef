// The sync script and its machinery: the music's effect 8 steps `sync_pos` through `sync_tab`
// and stages that row (`synccmd`, in the sound interrupt); the main flow applies a staged row to
// the live vector `sync` with `getsync` or `s2o` at its frame boundaries.
#pragma once
#include <array>
#include <cstdint>

namespace modshow {

constexpr int kSyncFields = 24;
constexpr int kSyncRows = 525;
constexpr int kSyncLastShowRow = 268;
constexpr std::int32_t synckeep = INT32_MIN;  // 80000000h: leave the field unchanged

using syncrow = std::array<std::int32_t, kSyncFields>;

// Field numbers common to every part.
constexpr int kPartnum = 0;
constexpr int kFadeSource = 21;
constexpr int kFadeTarget = 22;
constexpr int kFadeSpeed = 23;

extern const std::array<syncrow, kSyncRows>& sync_tab;

extern std::int32_t sync_pos;
extern syncrow syncro;
extern std::array<std::uint8_t, kSyncFields> syncce;
extern std::uint8_t syncrdy;
extern syncrow sync;
extern std::array<std::uint8_t, 16> sd_regs;

inline std::int32_t partnum() { return sync[kPartnum]; }

// Moves the script by a signed step and stages that row (sound interrupt).
void synccmd(std::int8_t step);
// Applies a staged row to `sync` (main flow).
void getsync();
// Refreshes `sd_regs` from `syncro`, then applies a staged row like `getsync` (main flow).
void s2o();

// Back to the state at program start.
void reset_sync();

}  // namespace modshow
