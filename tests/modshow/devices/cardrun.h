// Runs a module through the player on a virtual PC with a sound card, in-process: the module and
// the output buffers in the machine's memory, the detection and the card drivers in the
// operation table, a record of every player tick with its virtual time.
#pragma once
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "modshow/player/detect.h"
#include "modshow/player/devices.h"
#include "modshow/player/player.h"
#include "modshow/player/startplay.h"
#include "vpc/pc.h"

namespace cardrun {

struct TickAt {
  vpc::ns_t t;
  int pos, row, tick, speed, tempo;
};

inline std::vector<std::uint8_t> coplurd() {
  std::ifstream in(SHOWS_BINARY_DIR "/data/modshow/coplurd.mod", std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CardRun {
 public:
  // card: the machine's "card" setting; env: the DOS environment (NAME, VALUE).
  CardRun(const std::string& card, std::vector<std::pair<std::string, std::string>> env = {},
          bool usual_env = true) {
    vpc::MachineConfig cfg;
    cfg.settings["card"] = card;
    cfg.environment = std::move(env);
    // Without the card's usual variables: a value the parsers cannot use stands in for them.
    if (!usual_env) {
      for (const char* n : {"ULTRASND", "BLASTER"}) {
        bool given = false;
        for (auto& [k, v] : cfg.environment) given |= k == n;
        if (!given) cfg.environment.emplace_back(n, "\x01");
      }
    }
    m = std::make_unique<vpc::Machine>(cfg);
    p = std::make_unique<modshow::Player>();
    modshow::plugdevices(*p, devices);
    self = this;
  }
  ~CardRun() { self = nullptr; }

  // Loads the module into the machine and starts it (detection, preparation, upload, start).
  bool start(const std::vector<std::uint8_t>& file) {
    const std::uint32_t len = static_cast<std::uint32_t>(file.size());
    const auto blk = m->mem.ext_alloc(len + modshow::kModSpare);
    modaddr = blk->linear;
    auto buf = vpc::mem(modaddr, len + modshow::kModSpare);
    std::memcpy(buf.data(), file.data(), len);
    const auto seg = m->mem.dos_alloc(modshow::kConvBlockSize / 16);
    p->card.dmaring = modshow::placering(static_cast<std::uint32_t>(*seg) << 4);
    p->card.voltab = m->mem.ext_alloc(modshow::kVoltabSize)->linear;
    const bool ok = p->startmod(buf, len, modaddr);
    // Every tick ends in the device's update: record it there.
    const auto dev = p->carddev;
    if (dev != modshow::kNoCard) {
      inner = p->cardops[dev];
      p->cardops[dev].cardupdate = [](void*, modshow::Player& pl) {
        self->ticks.push_back({vpc::now(), pl.playpos, pl.playrow, pl.ps.tick, pl.ps.speed,
                               pl.ps.tempo});
        self->inner.cardupdate(self->inner.ctx, pl);
      };
    }
    return ok;
  }

  // Lets virtual time pass with the interrupt flag set, as the main flow does.
  void run(vpc::ns_t t) {
    const vpc::ns_t end = m->now() + t;
    while (m->now() < end) m->spend(std::min<vpc::ns_t>(vpc::kNsPerMs, end - m->now()));
  }

  void stop() { p->stopmod(); }

  std::vector<std::int16_t> audio() {
    std::vector<std::int16_t> out;
    m->audio.pull_until(m->now(), out);
    return out;
  }

  std::unique_ptr<vpc::Machine> m;
  std::unique_ptr<modshow::Player> p;
  modshow::sounddevices devices;
  modshow::CardOps inner;
  std::uint32_t modaddr = 0;
  std::vector<TickAt> ticks;
  static inline CardRun* self = nullptr;
};

}  // namespace cardrun
