// Frame timing, input status 1 (3DAh) and the retrace events.
//
// The frame's geometry comes from the CRT controller and the dot clock (misc output bits 2-3:
// 25.175 or 28.322 MHz, halved by sequencer 01h bit 3; 8- or 9-dot characters): the mode 13h
// and 12h register sets give 449 and 525 lines of 800 dots, 70.086 Hz and 59.94 Hz. Time within
// the frame is counted in dots from the start of vertical retrace (the line in CRTC 10h), which
// is where every frame begins: dots(t) = floor((t - base) * clock / 1e9), exactly, so the
// retrace events (a Periodic with the exact rational frame period) and the status port agree
// to the nanosecond. New timing registers take effect at the next retrace start.
//
// Each frame is drawn as the beam goes (beam.cpp) and handed to the host at the end of its
// active display (the first line after the displayed ones), not at the retrace start: palette
// writes made in the vertical blanking around the retrace then never show half done in it.
//
// Status bits: 3 = vertical retrace (from the retrace start line for the lines until the line
// counter's low four bits equal CRTC 11h's), 0 = display disabled (outside the displayed dots
// of a line or outside the displayed lines).
//
// Polling 3DAh skips ahead. A read that directly follows a read of 3DAh (at the time the
// previous one's port cost ended, so nothing else ran in between) tells that the program kept
// polling after the previous value. When the value now read is one the poll has already kept
// polling on, time advances in whole port-cost steps to just before the port leaves the set of
// such values, and never across a scheduled event: the program's next read then happens at
// the first instant that plain polling would see the new value, and every event and interrupt
// falls between the same reads as it would while polling. The values a poll continued on are
// kept per class of bits other than bit 0; when it has continued on both values of bit 0 of a
// class (the horizontal blanking toggles while waiting for bit 3), the skip goes to the next
// change of the other bits. A program that counted horizontal blanks by polling bit 0 in
// back-to-back loops, with no other platform call between them, would see fewer of them.
#include <limits>
#include <numeric>

#include "vpc/devices/vga/vga.h"

namespace vpc {

Vga::Timing Vga::timing_from_registers() const {
  Timing t;
  std::int64_t hz = ((misc_ >> 2) & 3) == 1 ? 28322000 : 25175000;
  if (seq_[1] & 0x08) hz /= 2;
  const std::int64_t g = std::gcd(hz, kNsPerSecond);
  t.dot_num = hz / g;
  t.dot_den = kNsPerSecond / g;
  const int char_width = (seq_[1] & 0x01) ? 8 : 9;
  const int h_chars = crtc_[0x00] + 5;
  t.h_total = h_chars * char_width;
  t.h_display = std::min(crtc_[0x01] + 1, h_chars) * char_width;
  const std::uint8_t ov = crtc_[0x07];
  t.v_total = (crtc_[0x06] | (ov & 0x01) << 8 | (ov & 0x20) << 4) + 2;
  t.v_display = std::min((crtc_[0x12] | (ov & 0x02) << 7 | (ov & 0x40) << 3) + 1, t.v_total);
  t.v_retrace = (crtc_[0x10] | (ov & 0x04) << 6 | (ov & 0x80) << 2) % t.v_total;
  int lines = ((crtc_[0x11] & 0x0F) - t.v_retrace) & 0x0F;
  if (lines == 0) lines = 16;
  t.v_retrace_lines = std::min(lines, t.v_total - 1);
  return t;
}

void Vga::apply_timing(const Timing& t) {
  cur_ = t;
  const std::int64_t dots = static_cast<std::int64_t>(t.h_total) * t.v_total;
  std::int64_t num = dots * t.dot_den, den = t.dot_num;
  const std::int64_t g = std::gcd(num, den);
  period_num_ = num / g;
  period_den_ = den / g;
}

std::int64_t Vga::frame_dots(ns_t t) const {
  const __int128 dots = static_cast<__int128>(t - frame_base_) * cur_.dot_num / cur_.dot_den;
  return static_cast<std::int64_t>(
      dots - static_cast<__int128>(frame_index_) * cur_.h_total * cur_.v_total);
}

ns_t Vga::time_of_dot(std::int64_t dot) const {
  const __int128 total =
      static_cast<__int128>(frame_index_) * cur_.h_total * cur_.v_total + dot;
  const __int128 ns = (total * cur_.dot_den + cur_.dot_num - 1) / cur_.dot_num;
  return frame_base_ + static_cast<ns_t>(ns);
}

std::uint8_t Vga::status_at_dot(std::int64_t p) const {
  const std::int64_t frame = static_cast<std::int64_t>(cur_.h_total) * cur_.v_total;
  p %= frame;
  if (p < 0) p += frame;
  const std::int64_t r = p / cur_.h_total;
  const int d = static_cast<int>(p % cur_.h_total);
  const int line = static_cast<int>((cur_.v_retrace + r) % cur_.v_total);
  const bool retrace = r < cur_.v_retrace_lines;
  const bool display = line < cur_.v_display && d < cur_.h_display;
  return static_cast<std::uint8_t>((retrace ? 0x08 : 0x00) | (display ? 0x00 : 0x01));
}

std::uint8_t Vga::input_status() const { return status_at_dot(frame_dots(sched_ ? sched_->now() : 0)); }

// The first dot after p at which the status leaves its class (the bits other than bit 0) or
// takes a value of bit 0 outside bit0s (bit b set: value b is in the set).
std::int64_t Vga::next_exit(std::int64_t p, std::uint8_t bit0s) const {
  const std::int64_t h = cur_.h_total;
  const std::int64_t bit3_change = p < cur_.v_retrace_lines * h ? cur_.v_retrace_lines * h
                                                               : h * cur_.v_total;
  if (bit0s == 3) return bit3_change;
  // Only one value of bit 0 is in the set: the next change of bit 0 leaves it.
  const bool shown = !(status_at_dot(p) & 1);
  const std::int64_t r = p / h;
  const bool partial = cur_.h_display > 0 && cur_.h_display < h;  // lines with a blank end
  auto display_line = [this](std::int64_t k) {
    return static_cast<int>((cur_.v_retrace + k) % cur_.v_total) < cur_.v_display;
  };
  if (shown && partial) return std::min(bit3_change, r * h + cur_.h_display);
  for (std::int64_t k = r + 1; k <= r + cur_.v_total + 1; ++k) {
    if (k * h >= bit3_change) return bit3_change;
    const bool line_shown = display_line(k) && cur_.h_display > 0;
    if (line_shown != shown) return k * h;
    if (line_shown && partial) return std::min(bit3_change, k * h + cur_.h_display);
  }
  return bit3_change;
}

std::uint8_t Vga::read_status_port() {
  attr_data_next_ = false;
  const ns_t now = sched_->now();
  const std::int64_t p = frame_dots(now);
  const std::uint8_t v = status_at_dot(p);
  const ns_t step = costs_->port_io;
  if (step <= 0) return v;
  if (now == poll_expect_) {
    // The program polled again after seeing poll_last_.
    const int cls = poll_last_ & ~1;
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (poll_last_ & 1));
    if (poll_class_ == cls) {
      poll_bit0s_ |= bit;
    } else {
      poll_class_ = cls;
      poll_bit0s_ = bit;
    }
  } else {
    poll_class_ = -1;
  }
  poll_last_ = v;
  ns_t skip = 0;
  const std::int64_t frame = static_cast<std::int64_t>(cur_.h_total) * cur_.v_total;
  if (poll_class_ == (v & ~1) && (poll_bit0s_ >> (v & 1) & 1) && p >= 0 && p < frame) {
    const ns_t leave = time_of_dot(next_exit(p, poll_bit0s_));
    const ns_t limit = std::min(leave, sched_->next_deadline());
    if (limit > now) skip = (limit - now - 1) / step * step;
  }
  poll_expect_ = now + skip + step;
  if (skip > 0) pass_time_(skip);
  return v;
}

void Vga::on_retrace(void* ctx) { static_cast<Vga*>(ctx)->retrace(); }

void Vga::retrace() {
  const ns_t now = sched_->now();
  if (retraces_ > 0) ++frame_index_;
  const std::uint64_t number = retraces_++;
  if (timing_dirty_) {
    timing_dirty_ = false;
    const Timing next = timing_from_registers();
    if (!(next == cur_)) {
      apply_timing(next);
      retrace_.set_period(period_num_, period_den_);
      frame_base_ = now;
      frame_index_ = 0;
    }
  }
  retrace_.rearm(*sched_);
  if (start_address() != latched_start_) {
    latched_start_ = start_address();
    stale_ = true;
    update_shown_range();
  }
  // This frame's capture: the first line after the displayed ones, counted from this retrace.
  const std::int64_t frame = static_cast<std::int64_t>(cur_.h_total) * cur_.v_total;
  const int end_line = ((cur_.v_display - cur_.v_retrace) % cur_.v_total + cur_.v_total) % cur_.v_total;
  const std::int64_t end_dot = end_line == 0 ? frame - 1 : static_cast<std::int64_t>(end_line) * cur_.h_total;
  sched_->cancel(capture_);
  capture_ = sched_->at(time_of_dot(end_dot), &Vga::on_capture, this);
  begin_frame(number);
}

void Vga::on_capture(void* ctx) { static_cast<Vga*>(ctx)->capture(); }

void Vga::capture() {
  capture_ = 0;
  if (!draw_ || !sink_) return;
  end_frame();
  frame_.number = capture_number_;
  frame_.time = sched_->now();
  frame_.period_num = period_num_;
  frame_.period_den = period_den_;
  sink_->frame(frame_);
}

}  // namespace vpc
