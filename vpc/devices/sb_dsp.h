// A Sound Blaster (DSP 2.01) or Sound Blaster Pro (DSP 3.02, with its mixer chip) at base port
// P on an interrupt line and an 8-bit DMA channel. Ports: P+6 DSP reset, P+0Ah read data,
// P+0Ch write command/data (read: bit 7 set = busy), P+0Eh read-buffer status (bit 7 set =
// data waiting; reading it acknowledges the DSP's interrupt); the Pro's mixer at P+4/P+5.
//
// Reset: 1 then 0 to P+6 puts AAh into the read buffer a little later. Commands: 10h direct
// output, 14h 8-bit single-cycle DMA output (length - 1), 1Ch auto-initialise output, 40h time
// constant, 48h block length - 1, 90h/91h high-speed auto-initialise / single-cycle output (the
// DSP then ignores commands until reset), D0h halt DMA, D4h continue, D1h/D3h speaker on/off,
// D8h speaker status, DAh exit auto-initialise, E0h identification, E1h version, F2h interrupt.
//
// The DSP takes one byte from its DMA channel every 256 - time constant microseconds while a
// transfer runs; a channel that cannot deliver (masked, or past its terminal count) stalls the
// transfer. The end of each block raises the interrupt line, which stays up until acknowledged.
// The bytes (unsigned 8-bit, mono, or left/right pairs when the Pro's mixer selects stereo)
// are the card's output, rendered up to now into the audio bus at the byte (or pair) rate; the
// Pro's output filter is a low-pass at about 3.2 kHz unless the mixer bypasses it.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "vpc/core/audio_bus.h"
#include "vpc/core/scheduler.h"
#include "vpc/devices/device.h"
#include "vpc/devices/dma.h"
#include "vpc/devices/pic.h"
#include "vpc/devices/sb_mixer.h"

namespace vpc {

class SoundBlaster : public Device, public AudioSource {
 public:
  // version: the DSP version as major x 100 + minor (201 or 302); 300 and up has the mixer.
  SoundBlaster(std::uint16_t port, int irq, int dma, unsigned version);
  ~SoundBlaster() override;
  void attach(Board& b) override;
  void render_to(ns_t t) override;

  // Inspection for tests.
  bool has_mixer() const { return version_ >= 300; }
  const SbMixer& mixer() const { return mixer_; }
  int irq_line() const { return irq_; }
  int dma_channel() const { return dma_; }
  std::uint8_t time_constant() const { return tc_; }
  bool speaker() const { return speaker_; }
  bool transferring() const { return mode_ != Mode::kIdle; }
  bool high_speed() const { return high_speed_; }
  std::uint64_t bytes_played() const { return bytes_played_; }
  std::uint64_t interrupts() const { return interrupts_; }
  double output_rate() const;

 private:
  enum class Mode { kIdle, kSingle, kAuto };

  std::uint8_t read(std::uint16_t port);
  void write(std::uint16_t port, std::uint8_t v);
  void command(std::uint8_t v);
  void execute();
  void start(Mode mode, std::uint32_t length, bool high_speed);
  void reset_line(std::uint8_t v);
  void acknowledge();
  void raise();

  ns_t period() const { return static_cast<ns_t>(256 - tc_) * 1000; }
  // Starts counting byte times afresh from now (after a rate or channel layout change).
  void new_epoch();
  // Schedules the event at the end of the current block, if the transfer can get there.
  void reschedule();
  static void on_block_end(void* ctx);
  static void on_dma_sync(void* ctx);
  void put(float v);

  Scheduler* sched_ = nullptr;
  AudioBus* audio_ = nullptr;
  Dma* dmac_ = nullptr;
  AudioStream* stream_ = nullptr;
  std::uint16_t port_;
  int irq_;
  IrqLine line_;
  int dma_;
  unsigned version_;
  SbMixer mixer_;
  OutputFilter filter_;
  DcBlocker coupling_[2];  // left, right

  // DSP command interface.
  bool in_reset_ = false;
  std::deque<std::uint8_t> rdata_;
  std::uint8_t last_read_ = 0xFF;
  ns_t data_ready_ = 0;   // read-buffer bytes become visible at this time
  ns_t busy_until_ = 0;   // the write port reads busy until this time
  std::uint8_t cmd_ = 0;
  int params_needed_ = 0;
  std::uint8_t params_[2] = {0, 0};
  int params_got_ = 0;

  // Transfer and output.
  std::uint8_t tc_ = 0x83;  // 8000 Hz
  bool speaker_ = false;
  Mode mode_ = Mode::kIdle;
  bool high_speed_ = false;
  bool paused_ = false;
  bool exit_auto_ = false;
  std::uint32_t block_len_ = 0x800;  // 48h setting
  std::uint32_t block_left_ = 0;
  std::uint32_t auto_len_ = 0;
  bool irq_up_ = false;
  std::uint64_t bytes_played_ = 0;
  std::uint64_t interrupts_ = 0;

  ns_t epoch_ = 0;
  std::int64_t slots_ = 0;  // byte times since the epoch already rendered
  EventId block_event_ = 0;
  bool stereo_ = false;
  bool have_left_ = false;
  float left_ = 0;
  std::vector<float> out_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace vpc
