// Builds small MOD files for the player's tests and runs them tick by tick through a Player
// with a recording device (column 4 of the operation table).
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "modshow/player/player.h"

namespace modfixture {

struct Sample {
  std::uint16_t words = 0;
  std::uint8_t finetune = 0;
  std::uint8_t volume = 64;
  std::uint16_t loopstart = 0;
  std::uint16_t looplen = 1;
};

struct Mod {
  std::string sig = "M.K.";  // "" for the old 15-sample layout
  int channels = 4;
  std::vector<std::uint8_t> orders{0};
  int patterncount = 1;
  std::vector<std::vector<std::uint8_t>> patterns;
  std::array<Sample, 31> samples{};

  Mod() { samples[0] = Sample{64, 0, 48, 0, 1}; }
  bool old() const { return sig.empty(); }
  std::vector<std::uint8_t>& pat(int n) {
    if (patterns.size() <= static_cast<std::size_t>(n)) {
      patterns.resize(n + 1, std::vector<std::uint8_t>(channels * 4 * 64, 0));
    }
    return patterns[n];
  }
  // A note: period 0 = none, sample 0 = none.
  Mod& note(int p, int row, int ch, int period, int sample, int fx, int param) {
    std::uint8_t* b = pat(p).data() + (row * channels + ch) * 4;
    b[0] = static_cast<std::uint8_t>((sample & 0xF0) | ((period >> 8) & 0x0F));
    b[1] = static_cast<std::uint8_t>(period);
    b[2] = static_cast<std::uint8_t>((sample & 0x0F) << 4 | (fx & 0x0F));
    b[3] = static_cast<std::uint8_t>(param);
    return *this;
  }
  Mod& fx(int p, int row, int ch, int fx, int param) { return note(p, row, ch, 0, 0, fx, param); }

  std::vector<std::uint8_t> bytes() const {
    const int nsamples = old() ? 15 : 31;
    std::vector<std::uint8_t> f(old() ? 600 : 1084, 0);
    std::memcpy(f.data(), "fixture", 7);
    for (int n = 0; n < nsamples; ++n) {
      std::uint8_t* h = f.data() + 20 + 30 * n;
      const Sample& s = samples[n];
      modshow::putbe16(h + 22, s.words);
      h[24] = s.finetune;
      h[25] = s.volume;
      modshow::putbe16(h + 26, s.loopstart);
      modshow::putbe16(h + 28, s.looplen);
    }
    const int ord = old() ? 470 : 950;
    f[ord] = static_cast<std::uint8_t>(orders.size());
    for (std::size_t i = 0; i < orders.size() && i < 128; ++i) f[ord + 2 + i] = orders[i];
    if (!old()) std::memcpy(f.data() + 1080, sig.data(), 4);
    const std::size_t patsize = channels * 4 * 64;
    for (int p = 0; p < patterncount; ++p) {
      if (static_cast<std::size_t>(p) < patterns.size()) {
        f.insert(f.end(), patterns[p].begin(), patterns[p].end());
      } else {
        f.insert(f.end(), patsize, 0);
      }
    }
    for (int n = 0; n < nsamples; ++n) {
      for (int i = 0; i < 2 * samples[n].words; ++i) f.push_back(static_cast<std::uint8_t>(n * 16 + i));
    }
    return f;
  }
};

// What the recording device saw on one tick.
struct Tick {
  int pos, row, tick, speed, tempo;
  std::vector<int> outperiod, period, volume, trigger;
};

class Playing {
 public:
  static constexpr std::uint32_t kModptr = 0x100000;
  explicit Playing(const Mod& m) : Playing(m.bytes()) {}
  explicit Playing(std::vector<std::uint8_t> file) : buf(std::move(file)) {
    filelen = static_cast<std::uint32_t>(buf.size());
    buf.resize(buf.size() + modshow::kModSpare, 0xEE);
    modshow::CardOps& d = p.cardops[modshow::kDac];
    d.ctx = this;
    d.cardenv = [](void*, modshow::Player&) { return true; };
    d.cardupdate = [](void* ctx, modshow::Player& p) {
      auto* r = static_cast<Playing*>(ctx);
      for (std::uint32_t k = 0; k < p.ps.channels; ++k) {
        r->triggers[k] = p.chan[k].trigger;
        p.chan[k].trigger = 0;
      }
    };
    d.cardtempo = [](void* ctx, modshow::Player&) { ++static_cast<Playing*>(ctx)->tempocalls; };
    d.cardpeek = modshow::bufpeek;
    d.cardpoke = modshow::bufpoke;
    p.synccmd = {[](void* ctx, std::int8_t s) { static_cast<Playing*>(ctx)->syncs.push_back(s); },
                 this};
    fault = p.initmod(buf, filelen, kModptr);
  }
  // Plays n ticks and returns what each tick left for the device.
  std::vector<Tick> play(int n) {
    std::vector<Tick> out;
    for (int i = 0; i < n; ++i) out.push_back(step());
    return out;
  }
  Tick step() {
    p.playtick();
    Tick t{p.playpos, p.playrow, p.ps.tick, p.ps.speed, p.ps.tempo, {}, {}, {}, {}};
    for (std::uint32_t k = 0; k < p.ps.channels; ++k) {
      t.outperiod.push_back(p.chan[k].outperiod);
      t.period.push_back(p.chan[k].period);
      t.volume.push_back(p.chan[k].volume);
      t.trigger.push_back(triggers[k]);
    }
    return t;
  }
  // Plays the 5 ticks before the first row.
  void leadin() { play(5); }

  std::vector<std::uint8_t> buf;
  std::uint32_t filelen = 0;
  modshow::Player p;
  modshow::modfault fault = modshow::kModOk;
  std::array<int, 32> triggers{};
  int tempocalls = 0;
  std::vector<int> syncs;
};

// A module whose sample 1 is 1024 bytes of a looped sine of `cycle` bytes a cycle and the given
// amplitude, played at `period` on channel 0 from the first row on: for pitch measurements.
inline std::vector<std::uint8_t> sine_module(int period, int cycle, int amplitude) {
  Mod mod;
  mod.samples[0] = Sample{512, 0, 64, 0, 512};
  mod.note(0, 0, 0, period, 1, 0, 0);
  auto f = mod.bytes();
  const std::size_t at = f.size() - 1024;  // sample 1 holds the only sample data
  for (std::size_t i = 0; i < 1024; ++i)
    f[at + i] = static_cast<std::uint8_t>(static_cast<std::int8_t>(std::lround(
        amplitude * std::sin(2 * std::numbers::pi * static_cast<double>(i) / cycle))));
  return f;
}

}  // namespace modfixture
