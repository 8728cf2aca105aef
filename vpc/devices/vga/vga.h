// The VGA: sequencer, CRT controller, graphics controller, attribute controller, DAC, input
// status, 256 KB of planar video memory behind the A0000h window, timing from the dot clock,
// and scan-out into an RGB frame that follows the beam line by line.
//
// The folder's files, one concern each:
//   registers.cpp  the register files and their I/O ports (3C0h-3CFh, 3D4h/3D5h, 3DAh)
//   memory.cpp     planar memory behind the window: chain-4, odd/even, map mask, read map,
//                  write modes 0-3, set/reset, logical function, bit mask, latches
//   timing.cpp     frame geometry from the CRTC, retrace events, input status 1 and the
//                  skip-ahead of status polls
//   dac.cpp        the DAC: indices, auto-increment, six-bit entries, pixel mask
//   beam.cpp       scan-out following the beam: which rows are drawn by when, and bringing
//                  the picture up to the beam before a change to what it shows
//   scanout.cpp    the visible picture as an RGB Frame (graphics modes)
//   text.cpp       the visible picture of text mode, with the font in plane 2
//   font.h         the code page 437 font the BIOS loads into plane 2
//   modes.cpp      the register sets of the BIOS modes 03h, 12h and 13h and the DAC tables
//
// Mode events: the BIOS logs `mode` at every mode set. The unchained 320x400 mode is made by
// the program from mode 13h; the VGA logs `rgb` once after a mode set, at the register write
// that completes that configuration (256-colour graphics, chain-4 off, every scan line shown
// once, 400 display lines).
#pragma once
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "vpc/core/clock.h"
#include "vpc/core/scheduler.h"
#include "vpc/devices/device.h"

namespace vpc {

// One scanned-out picture at the mode's logical size (320x200, 320x400 or 640x480; text mode
// 720x400), 8-bit RGB: each row as the beam drew it.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
  std::uint64_t number = 0;       // the retrace that began this frame (0 at power-on)
  ns_t time = 0;                  // virtual time of the capture: the end of the active display
  // The overscan colour beside each row (8-bit RGB), the one in force when the beam drew it.
  std::vector<std::array<std::uint8_t, 3>> border;
  // The frame period, period_num / period_den nanoseconds.
  std::int64_t period_num = 1, period_den = 1;
};

// The host's view of the scan-out: asked once at the start of every frame (its retrace)
// whether it wants that frame, and given each wanted one at the end of its active display.
// Frames nobody wants are not drawn.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool wants(std::uint64_t number) = 0;
  virtual void frame(const Frame& f) = 0;
};

// A complete register set as the BIOS loads it for a mode.
struct VgaModeRegs {
  std::uint8_t misc;
  std::array<std::uint8_t, 5> seq;
  std::array<std::uint8_t, 25> crtc;
  std::array<std::uint8_t, 9> gc;
  std::array<std::uint8_t, 21> attr;
};

// The standard register set of BIOS mode 03h, 12h or 13h; nullptr for any other mode.
const VgaModeRegs* vga_standard_mode(int mode);
// The DAC table the BIOS loads with a mode (768 six-bit values).
std::array<std::uint8_t, 768> vga_standard_dac(int mode);

class Vga : public Device {
 public:
  static constexpr std::uint32_t kPlaneBytes = 0x10000;
  static constexpr std::uint32_t kWindowBytes = 0x20000;  // A0000h-BFFFFh

  Vga();
  void attach(Board& b) override;
  // A new sink is asked from the next frame on.
  void set_frame_sink(FrameSink* sink);

  // --- registers, set directly (the BIOS, tests): no port cost, no write protection ---
  void load(const VgaModeRegs& regs);
  std::uint8_t misc() const { return misc_; }
  std::uint8_t seq(int i) const { return seq_[i & 7]; }
  std::uint8_t crtc(int i) const { return crtc_[i & 0x1F]; }
  std::uint8_t gc(int i) const { return gc_[i & 0xF]; }
  std::uint8_t attr(int i) const { return attr_[i & 0x1F]; }
  std::uint16_t start_address() const { return static_cast<std::uint16_t>(crtc_[0x0C] << 8 | crtc_[0x0D]); }
  // The start address the CRTC took at the last retrace start.
  std::uint16_t latched_start() const { return latched_start_; }
  // Called by the BIOS after a mode set: the program may now build the unchained 400-line mode.
  void after_mode_set();

  // --- port side (what the port handlers call; public for tests) ---
  std::uint8_t port_read(std::uint16_t port);
  void port_write(std::uint16_t port, std::uint8_t v);

  // --- DAC ---
  void set_dac(int entry, std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void load_dac(const std::array<std::uint8_t, 768>& table);
  const std::array<std::uint8_t, 768>& dac() const { return dac_; }

  // --- video memory through the window (offsets from A0000h, < kWindowBytes) ---
  std::uint8_t read(std::uint32_t off);
  void write(std::uint32_t off, std::uint8_t v);
  void write_block(std::uint32_t off, const std::uint8_t* src, std::uint32_t n);
  void read_block(std::uint8_t* dst, std::uint32_t off, std::uint32_t n);
  void fill(std::uint32_t off, std::uint8_t v, std::uint32_t n);
  // Raw plane contents (plane 0-3, address 0-FFFFh) and a full clear, for the BIOS and tests.
  std::uint8_t plane_byte(int plane, std::uint32_t addr) const {
    return vram_[(addr & 0xFFFF) * 4 + (plane & 3)];
  }
  void clear_memory();
  // All four planes, plane p of address a at [a * 4 + p].
  const std::vector<std::uint8_t>& memory() const { return vram_; }
  // Blank text: spaces in light grey on black in planes 0 and 1.
  void clear_text();
  // Loads the 8x16 font into plane 2 (character map 0), as the BIOS does for text mode.
  void load_font();
  std::uint32_t latches() const { return latch_; }

  // --- timing ---
  // The current frame period, num / den nanoseconds (exact).
  std::int64_t frame_period_num() const { return period_num_; }
  std::int64_t frame_period_den() const { return period_den_; }
  // Lines per frame and dots per line of the current frame.
  int total_lines() const { return cur_.v_total; }
  int dots_per_line() const { return cur_.h_total; }
  // Virtual time of the next start of vertical retrace, and how many have happened.
  ns_t next_retrace() const { return retrace_.deadline(); }
  std::uint64_t retrace_count() const { return retraces_; }
  // Input status 1 (3DAh) at the current time, without side effects.
  std::uint8_t input_status() const;

  // --- scan-out ---
  // Renders the whole picture as it would be shown now (with the latched start address).
  void render(Frame& out);
  // Rows of the current frame the beam has begun to draw by now (a row begins with its first
  // scan line); rows from this one on still show what changes now.
  int beam_row() const;

 private:
  struct Timing {
    std::int64_t dot_num = 1, dot_den = 1;  // dots per ns, reduced
    int h_total = 800, h_display = 640;     // dots
    int v_total = 449, v_display = 400;     // lines
    int v_retrace = 412, v_retrace_lines = 2;
    bool operator==(const Timing&) const = default;
  };

  // registers.cpp
  void write_seq(int i, std::uint8_t v);
  void write_crtc(int i, std::uint8_t v);
  void write_gc(int i, std::uint8_t v);
  void write_attr(std::uint8_t v);
  void check_rgb_mode();
  void update_write_path();
  // dac.cpp
  std::uint8_t dac_read();
  void dac_write(std::uint8_t v);
  // memory.cpp
  struct Route {
    std::uint32_t addr;   // plane address
    std::uint8_t planes;  // planes written (bit mask)
    int read_plane;
  };
  bool route(std::uint32_t off, Route& r) const;
  void write_planes(const Route& r, std::uint8_t v);
  void write_plain(std::uint32_t off, const std::uint8_t* src, std::uint32_t step, std::uint32_t n);
  // timing.cpp
  Timing timing_from_registers() const;
  void apply_timing(const Timing& t);
  std::int64_t frame_dots(ns_t t) const;  // dots since the current frame's retrace start
  ns_t time_of_dot(std::int64_t dot) const;
  std::uint8_t status_at_dot(std::int64_t p) const;
  std::int64_t next_exit(std::int64_t p, std::uint8_t bit0s) const;
  std::uint8_t read_status_port();
  static void on_retrace(void* ctx);
  void retrace();
  static void on_capture(void* ctx);
  void capture();
  // scanout.cpp
  // What the registers make of the picture now.
  struct Shape {
    bool text = false;   // attribute mode control bit 0 clear
    bool wide = false;   // 256 colours: one byte a pixel
    bool blank = false;  // palette-address-source bit clear or screen off
    int chars = 1;       // character clocks a row
    int width = 0, height = 0;
    int repeat = 1;      // scan lines a frame row (text mode: 1, each frame row is a scan line)
    int shift = 0;       // address unit: 0 bytes, 1 words, 2 double words
    std::uint32_t row_step = 0;
  };
  Shape shape() const;
  // Rows [from, to) of the picture into `out` (from 0 when `out` has another size).
  void render_rows(Frame& out, const Shape& s, int from, int to) const;
  // The DAC entries of the 16 colours of the attribute palette.
  std::array<std::uint8_t, 16> palette_entries() const;
  // text.cpp
  void render_text_rows(Frame& out, const Shape& s, int from, int to) const;
  // beam.cpp
  // Before a change to what the picture shows: the rows the beam has begun since the last
  // catch-up are drawn with the state as it stands.
  void touch() {
    if (catch_at_ <= now()) catch_up();
    stale_ = true;
    if (rows_done_ > 0) stale_head_ = true;
  }
  // The same for a write to plane address `addr`, or to `count` plane addresses from `addr`
  // (wrapping at 64 KB): only where the picture shows them.
  void touch_memory(std::uint32_t addr) {
    if (((addr - shown_lo_) & 0xFFFF) < shown_len_) touch();
  }
  void touch_memory(std::uint32_t addr, std::uint32_t count) {
    if (shown_len_ > 0 && (count >= 0x10000 || ((addr - shown_lo_) & 0xFFFF) < shown_len_ ||
                           ((shown_lo_ - addr) & 0xFFFF) < count))
      touch();
  }
  ns_t now() const { return sched_ ? sched_->now() : 0; }
  void catch_up();
  int rows_begun(ns_t t, const Shape& s) const;
  ns_t row_time(int row, const Shape& s) const;
  void update_shown_range();
  void begin_frame(std::uint64_t number);
  void end_frame();

  Scheduler* sched_ = nullptr;
  const Costs* costs_ = nullptr;
  EventLog* log_ = nullptr;
  TimePasser pass_time_;
  FrameSink* sink_ = nullptr;

  std::uint8_t misc_ = 0;
  std::array<std::uint8_t, 8> seq_{};
  std::array<std::uint8_t, 32> crtc_{};
  std::array<std::uint8_t, 16> gc_{};
  std::array<std::uint8_t, 32> attr_{};
  std::uint8_t seq_index_ = 0, crtc_index_ = 0, gc_index_ = 0;
  std::uint8_t attr_index_ = 0x20;  // with the palette-address-source bit
  bool attr_data_next_ = false;     // the attribute flip-flop
  std::uint8_t feature_ = 0;

  std::array<std::uint8_t, 768> dac_{};
  std::array<std::uint8_t, 768> dac8_{};  // the DAC in eight bits a component
  std::uint8_t dac_write_index_ = 0, dac_read_index_ = 0, dac_sub_ = 0;
  std::array<std::uint8_t, 3> dac_latch_{};
  bool dac_reading_ = false;
  std::uint8_t pel_mask_ = 0xFF;

  std::vector<std::uint8_t> vram_;  // interleaved: plane p of address a at [a * 4 + p]
  std::uint32_t latch_ = 0;         // plane p in bits 8p..8p+7
  bool plain_writes_ = true;        // write mode 0, no rotate/function/set-reset, mask FFh

  Timing cur_;
  bool timing_dirty_ = false;
  std::int64_t period_num_ = 1, period_den_ = 1;
  ns_t frame_base_ = 0;           // time of the retrace start that opened the current timing
  std::int64_t frame_index_ = 0;  // frames since frame_base_
  Periodic retrace_;
  EventId capture_ = 0;
  std::uint64_t capture_number_ = 0;
  std::uint64_t retraces_ = 0;
  std::uint16_t latched_start_ = 0;

  // The poll tracking of 3DAh (see timing.cpp).
  ns_t poll_expect_ = -1;     // when a read right after the last one would happen
  std::uint8_t poll_last_ = 0;
  int poll_class_ = -1;       // bits other than bit 0 of the values the poll continued on
  std::uint8_t poll_bit0s_ = 0;

  bool rgb_armed_ = false;

  // Scan-out following the beam (beam.cpp). frame_ holds the picture being drawn: its rows
  // before rows_done_ are final for this frame; the rows from rows_done_ on are the last ones
  // drawn, which still match the state unless stale_. stale_head_ tells that the rows before
  // rows_done_ no longer match it either (the next frame draws them again).
  static constexpr ns_t kNever = std::numeric_limits<ns_t>::max();
  Frame frame_;
  bool draw_ = false;             // the sink wants the current frame
  int rows_done_ = 0;
  ns_t catch_at_ = kNever;        // when row rows_done_ begins, while the frame is drawn
  bool stale_ = true, stale_head_ = false;
  bool beam_tracked_ = true;      // the displayed lines lie between two retraces
  std::int64_t display_dot_ = 0;  // dots from the retrace start to the first displayed line
  // The plane addresses the picture shows: shown_len_ of them from shown_lo_, wrapping.
  std::uint32_t shown_lo_ = 0, shown_len_ = 0x10000;
};

}  // namespace vpc
