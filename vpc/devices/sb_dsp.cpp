/*
 * Emulates the DSP's ports, its reset handshake, its interrupt line and 8-bit DMA playback,
 * producing samples lazily. Time is counted in byte slots of period() ns since epoch_. render_to
 * pulls due bytes from the DMA controller, converts them and pushes frames to the audio stream.
 * Each state change first renders up to now, so earlier bytes are played under the old settings.
 * reschedule posts one event at the block's end so the interrupt lands on time. A change to the
 * rate or to stereo starts a new epoch.
 */
#include "vpc/devices/sb_dsp.h"

#include <algorithm>

namespace vpc {

namespace {

constexpr std::uint16_t kMixerIndex = 0x4;
constexpr std::uint16_t kMixerData = 0x5;
constexpr std::uint16_t kReset = 0x6;
constexpr std::uint16_t kReadData = 0xA;
constexpr std::uint16_t kWrite = 0xC;
constexpr std::uint16_t kReadStatus = 0xE;

constexpr ns_t kResetTime = 20 * kNsPerUs;  // from the end of reset to AAh in the read buffer
constexpr ns_t kBusyTime = 2 * kNsPerUs;    // the write port reads busy after each byte

// Parameter bytes that follow each command.
int params_of(std::uint8_t cmd) {
  // Unlisted commands take no parameters, so they execute, and are ignored, as soon as their byte
  // arrives.
  switch (cmd) {
    case 0x10: case 0x38: case 0x40: case 0xE0: case 0xE4: return 1;
    case 0x14: case 0x16: case 0x17: case 0x24: case 0x48: case 0x74: case 0x75: case 0x76:
    case 0x77: case 0x80: return 2;
    default: return 0;
  }
}

}  // namespace

SoundBlaster::SoundBlaster(std::uint16_t port, int irq, int dma, unsigned version)
    : port_(port), irq_(irq == 2 ? 9 : irq), dma_(dma & 3), version_(version) {}

SoundBlaster::~SoundBlaster() {
  // sched_ is set only by attach, so a device that was never attached has nothing to undo.
  if (sched_) {
    sched_->cancel(block_event_);
    dmac_->set_sync_hook(dma_, nullptr, nullptr);
    audio_->remove(this);
  }
}

void SoundBlaster::attach(Board& b) {
  sched_ = &b.sched;
  audio_ = &b.audio;
  dmac_ = &b.dma;
  line_ = IrqLine(b.pic, irq_);
  stream_ = b.audio.add(this, output_rate());
  filter_.set_rate(output_rate());
  for (DcBlocker& c : coupling_) c.set_rate(output_rate());
  epoch_ = b.sched.now();
  const PortHandler h = port_handler<&SoundBlaster::read, &SoundBlaster::write>(this);
  for (std::uint16_t off : {kReset, kReadData, kWrite, kReadStatus})
    b.ports.claim(static_cast<std::uint16_t>(port_ + off), h);
  if (has_mixer())
    for (std::uint16_t off : {kMixerIndex, kMixerData})
      b.ports.claim(static_cast<std::uint16_t>(port_ + off), h);
  b.dma.set_sync_hook(dma_, &SoundBlaster::on_dma_sync, this);
}

double SoundBlaster::output_rate() const {
  // For example, the default time constant 83h gives a period of 125000 ns, which is 8000 bytes
  // per second, or 4000 frames per second in stereo.
  const double bytes = 1e9 / static_cast<double>(period());
  return stereo_ ? bytes / 2 : bytes;
}

// --- ports ---

std::uint8_t SoundBlaster::read(std::uint16_t port) {
  const ns_t now = sched_->now();
  switch (static_cast<std::uint16_t>(port - port_)) {
    case kMixerIndex: return mixer_.index();
    case kMixerData: return mixer_.read();
    case kReadData:
      // A byte is consumed only once it is visible; otherwise the last value read is returned
      // again.
      if (!in_reset_ && !rdata_.empty() && now >= data_ready_) {
        last_read_ = rdata_.front();
        rdata_.pop_front();
      }
      return last_read_;
    case kWrite: return now < busy_until_ ? 0xFF : 0x7F;
    case kReadStatus:
      // A status read lowers the interrupt line even when no data is waiting.
      acknowledge();
      return (!in_reset_ && !rdata_.empty() && now >= data_ready_) ? 0xFF : 0x7F;
    default: return 0xFF;
  }
}

void SoundBlaster::write(std::uint16_t port, std::uint8_t v) {
  switch (static_cast<std::uint16_t>(port - port_)) {
    case kMixerIndex: mixer_.select(v); return;
    case kMixerData: {
      render_to(sched_->now());
      mixer_.write(v);
      if (mixer_.stereo() != stereo_) {
        stereo_ = mixer_.stereo();
        // Stereo changes the frame rate, so slot counting starts over.
        new_epoch();
        reschedule();
      }
      return;
    }
    case kReset: reset_line(v); return;
    case kWrite:
      busy_until_ = sched_->now() + kBusyTime;
      command(v);
      return;
    default: return;
  }
}

void SoundBlaster::reset_line(std::uint8_t v) {
  // Bit 0 set enters reset. Clearing it queues AAh, visible 20 us later. Writing 0 outside reset
  // has no effect.
  if (v & 1) {
    render_to(sched_->now());
    in_reset_ = true;
    mode_ = Mode::kIdle;
    high_speed_ = false;
    paused_ = false;
    exit_auto_ = false;
    speaker_ = false;
    params_needed_ = 0;
    params_got_ = 0;
    rdata_.clear();
    reschedule();
  } else if (in_reset_) {
    in_reset_ = false;
    rdata_.assign(1, 0xAA);
    data_ready_ = sched_->now() + kResetTime;
  }
}

void SoundBlaster::acknowledge() {
  if (!irq_up_) return;
  irq_up_ = false;
  line_.lower();
}

void SoundBlaster::raise() {
  ++interrupts_;
  if (irq_up_) return;  // the line is still up: no new edge
  irq_up_ = true;
  line_.raise();
}

// --- commands ---

void SoundBlaster::command(std::uint8_t v) {
  if (in_reset_ || high_speed_) return;  // high-speed mode ends only with a reset
  // A byte that arrives while parameters are still owed is stored as the next parameter.
  if (params_needed_ > params_got_) {
    params_[params_got_++] = v;
    if (params_got_ == params_needed_) execute();
    return;
  }
  cmd_ = v;
  params_needed_ = params_of(v);
  params_got_ = 0;
  if (params_needed_ == 0) execute();
}

void SoundBlaster::execute() {
  // Two parameter bytes form the length minus one, little-endian: FFh, 07h gives 2048 bytes.
  const std::uint32_t length = (params_[0] | (params_[1] << 8)) + 1u;
  params_needed_ = 0;
  params_got_ = 0;
  const ns_t now = sched_->now();
  auto reply = [&](std::uint8_t b) {
    // data_ready_ moves only when the buffer is empty, so a reply queued behind the reset's AAh
    // waits with it.
    if (rdata_.empty()) data_ready_ = now;
    rdata_.push_back(b);
  };
  switch (cmd_) {
    case 0x14: start(Mode::kSingle, length, false); return;
    // 1Ch, 90h and 91h use the length set by 48h; 14h carries its own length.
    case 0x1C: start(Mode::kAuto, block_len_, false); return;
    case 0x90: start(Mode::kAuto, block_len_, true); return;
    case 0x91: start(Mode::kSingle, block_len_, true); return;
    case 0x40:
      // Renders at the old rate before the time constant changes, then restarts the epoch at the
      // new rate.
      render_to(now);
      tc_ = params_[0];
      new_epoch();
      reschedule();
      return;
    case 0x48: block_len_ = length; return;
    case 0xD0:
      render_to(now);
      paused_ = true;
      reschedule();
      return;
    case 0xD4:
      render_to(now);
      paused_ = false;
      reschedule();
      return;
    case 0xD1:
    case 0xD3:
      render_to(now);
      // With the speaker off, bytes are still consumed from DMA but render as silence.
      speaker_ = cmd_ == 0xD1;
      return;
    case 0xD8: reply(speaker_ ? 0xFF : 0x00); return;
    // The current block finishes and raises its interrupt; then the transfer goes idle instead of
    // reloading.
    case 0xDA: exit_auto_ = true; return;
    case 0xE0: reply(static_cast<std::uint8_t>(~params_[0])); return;
    case 0xE1:
      // Version 302 replies 3, then 2.
      reply(static_cast<std::uint8_t>(version_ / 100));
      reply(static_cast<std::uint8_t>(version_ % 100));
      return;
    case 0xF2: raise(); return;
    case 0x20: reply(0x80); return;  // direct input: a silent line
    default: return;                 // recording, ADPCM and the rest: not played
  }
}

void SoundBlaster::start(Mode mode, std::uint32_t length, bool high_speed) {
  render_to(sched_->now());
  mode_ = mode;
  // auto_len_ is the length that auto mode reloads; block_left_ counts down within the current
  // block.
  auto_len_ = length;
  block_left_ = length;
  high_speed_ = high_speed;
  paused_ = false;
  exit_auto_ = false;
  reschedule();
}

// --- time ---

void SoundBlaster::new_epoch() {
  epoch_ = sched_->now();
  slots_ = 0;
  // Clearing have_left_ drops any half-received stereo pair.
  have_left_ = false;
  stream_->set_rate(output_rate());
  filter_.set_rate(output_rate());
  for (DcBlocker& c : coupling_) c.set_rate(output_rate());
}

void SoundBlaster::reschedule() {
  sched_->cancel(block_event_);
  block_event_ = 0;
  // No event is posted when nothing can reach a block end; on_dma_sync, the DMA controller's sync
  // hook, renders and calls reschedule again.
  if (mode_ == Mode::kIdle || paused_ || block_left_ == 0 || dmac_->masked(dma_)) return;
  // The end assumes no stall: with slots 100, 2048 bytes left and a period of 125000 ns, end =
  // epoch + 268.5 ms. If the channel stalls, the event still fires, render_to emits silence, and
  // reschedule moves the end further out.
  const ns_t end = epoch_ + (slots_ + static_cast<std::int64_t>(block_left_)) * period();
  block_event_ = sched_->at(end, &SoundBlaster::on_block_end, this);
}

void SoundBlaster::on_block_end(void* ctx) {
  auto* sb = static_cast<SoundBlaster*>(ctx);
  sb->block_event_ = 0;
  // Rendering to now crosses the block end, which raises the interrupt and reloads or idles;
  // reschedule then plans the next block.
  sb->render_to(sb->sched_->now());
  sb->reschedule();
}

void SoundBlaster::on_dma_sync(void* ctx) {
  auto* sb = static_cast<SoundBlaster*>(ctx);
  sb->render_to(sb->sched_->now());
  sb->reschedule();
}

void SoundBlaster::put(float v) {
  if (!stereo_) {
    // A mono byte is written to both channels.
    out_.push_back(v);
    out_.push_back(v);
    return;
  }
  // In stereo, bytes alternate left and right, and a left byte waits for its right.
  if (!have_left_) {
    left_ = v;
    have_left_ = true;
    return;
  }
  out_.push_back(left_);
  out_.push_back(v);
  have_left_ = false;
}

void SoundBlaster::render_to(ns_t t) {
  if (t <= epoch_) return;
  // Only whole byte times are rendered: with a period of 125000 ns and 1300000 ns since the epoch,
  // due = 10.
  const std::int64_t due = (t - epoch_) / period();
  if (due <= slots_) return;
  out_.clear();
  while (slots_ < due) {
    std::int64_t silent = due - slots_;
    if (mode_ != Mode::kIdle && !paused_) {
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::int64_t>(due - slots_, block_left_));
      bytes_.resize(want);
      const Dma::Result r = dmac_->read(dma_, bytes_.data(), want);
      for (std::size_t i = 0; i < r.bytes; ++i)
        put(speaker_ ? (static_cast<float>(bytes_[i]) - 128.0f) / 128.0f : 0.0f);
      slots_ += static_cast<std::int64_t>(r.bytes);
      bytes_played_ += r.bytes;
      block_left_ -= static_cast<std::uint32_t>(r.bytes);
      if (block_left_ == 0) {
        if (mode_ == Mode::kAuto && !exit_auto_) {
          block_left_ = auto_len_;
        } else {
          mode_ = Mode::kIdle;
          high_speed_ = false;
        }
        raise();
        // The rest of the due slots are filled from the reloaded block or, once idle, with
        // silence.
        continue;
      }
      // The channel could not deliver: the transfer waits, the output stays silent.
      silent = due - slots_;
    }
    for (std::int64_t i = 0; i < silent; ++i) put(0.0f);
    slots_ += silent;
  }
  // Only a Pro with its filter switched in runs the low-pass, over the interleaved left/right
  // pairs.
  if (has_mixer() && mixer_.filter())
    for (std::size_t i = 0; i < out_.size(); i += 2) filter_.run(out_[i], out_[i + 1]);
  // The line output is AC-coupled: a held level (an idle DAC at 00h) fades instead of staying.
  for (std::size_t i = 0; i < out_.size(); ++i) out_[i] = coupling_[i % 2].run(out_[i]);
  // Frames are pairs of floats; an unpaired left sample waits in left_ for the next call.
  if (!out_.empty()) stream_->push(out_.data(), out_.size() / 2);
}

}  // namespace vpc
