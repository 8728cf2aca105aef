#include "vpc/soundkit/kit.h"

namespace vpc::soundkit {

namespace {
// The card-name table: card type 1 is the first entry.
constexpr const char* kCardNames[] = {
    "Virtual PC audio bus, 16-bit stereo",
    "No sound",
};
constexpr int kAudioBus = 1;
constexpr int kNoSound = 2;
}  // namespace

void fill_device_record(const Config& config) {
  sound_device = SoundDevice{};
  sound_device.id_text = "vpc sound kit: XM player on libopenmpt";
  sound_device.card_names = kCardNames;
  sound_device.card_count = static_cast<int>(std::size(kCardNames));
  sound_device.card_type = config.sound ? kAudioBus : kNoSound;
  // The output is not behind I/O ports and uses no DMA channel; the kit's interrupt is the
  // timer's, IRQ 0.
  sound_device.port = 0;
  sound_device.irq = 0;
  sound_device.dma = -1;
}

}  // namespace vpc::soundkit
