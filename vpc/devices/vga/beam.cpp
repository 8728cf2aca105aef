// Scan-out following the beam.
//
// A frame row is drawn when the beam begins its first scan line (mode 13h repeats each row on
// two lines; the frame keeps the one drawn first), from video memory, the DAC, the attribute
// palette and the registers as they stand at that moment; the start address is the one latched
// at the frame's retrace. The drawing is lazy: nothing is drawn while nothing changes. Every
// change to what the picture shows (a write to the video memory it shows, a DAC or attribute
// write, a register the scan-out reads) first calls touch(), which draws the rows the beam has
// begun since the last catch-up with the state before the change. At the end of the active
// display the remaining rows are drawn and the frame goes to the sink.
//
// So a frame in which nothing changes draws nothing (the picture of the previous one stands);
// a change outside the shown memory, in the vertical blanking, or before the beam reaches the
// next row draws nothing either; and each row is drawn at most once a frame. Frames the sink
// does not want (asked at their retrace) are not drawn at all.
#include "vpc/devices/vga/vga.h"

namespace vpc {

int Vga::beam_row() const { return rows_begun(now(), shape()); }

int Vga::rows_begun(ns_t t, const Shape& s) const {
  if (!beam_tracked_) return 0;
  const std::int64_t p = frame_dots(t) - display_dot_;
  if (p < 0) return 0;
  const std::int64_t lines = std::min<std::int64_t>(p / cur_.h_total + 1, cur_.v_display);
  return static_cast<int>(std::min<std::int64_t>((lines + s.repeat - 1) / s.repeat, s.height));
}

ns_t Vga::row_time(int row, const Shape& s) const {
  if (!beam_tracked_ || row >= s.height) return kNever;
  const std::int64_t line = static_cast<std::int64_t>(row) * s.repeat;
  if (line >= cur_.v_display) return kNever;
  return time_of_dot(display_dot_ + line * cur_.h_total);
}

void Vga::catch_up() {
  const Shape s = shape();
  const int begun = rows_begun(now(), s);
  if (begun > rows_done_) {
    if (stale_ || frame_.width != s.width || frame_.height != s.height)
      render_rows(frame_, s, rows_done_, begun);
    rows_done_ = begun;
  }
  catch_at_ = row_time(rows_done_, s);
}

void Vga::update_shown_range() {
  const Shape s = shape();
  if (s.blank) {
    shown_lo_ = 0, shown_len_ = 0;
    return;
  }
  if (s.text) {  // the font in plane 2 shows too
    shown_lo_ = 0, shown_len_ = 0x10000;
    return;
  }
  const std::uint64_t span =
      ((static_cast<std::uint64_t>(s.height - 1) * s.row_step + static_cast<std::uint64_t>(s.chars) - 1) << s.shift) + 1;
  shown_lo_ = (static_cast<std::uint32_t>(latched_start_) << s.shift) & 0xFFFF;
  shown_len_ = span >= 0x10000 ? 0x10000 : static_cast<std::uint32_t>(span);
}

void Vga::begin_frame(std::uint64_t number) {
  // The displayed lines, counted from the retrace start; when the retrace falls among them
  // (no standard mode) the frame is drawn whole at the end of its active display.
  beam_tracked_ = cur_.v_retrace >= cur_.v_display;
  display_dot_ = static_cast<std::int64_t>((cur_.v_total - cur_.v_retrace) % cur_.v_total) * cur_.h_total;
  // Text mode blinks, so its picture changes from frame to frame by itself.
  stale_ = stale_ || stale_head_ || !(attr_[0x10] & 0x01);
  stale_head_ = false;
  rows_done_ = 0;
  capture_number_ = number;
  draw_ = sink_ && sink_->wants(number);
  catch_at_ = draw_ ? row_time(0, shape()) : kNever;
}

void Vga::end_frame() {
  const Shape s = shape();
  if (stale_ || frame_.width != s.width || frame_.height != s.height) render_rows(frame_, s, rows_done_, s.height);
  rows_done_ = s.height;
  stale_ = false;
  catch_at_ = kNever;
}

}  // namespace vpc
