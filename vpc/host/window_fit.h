// The window's size on the screen and the picture's scaling into it: pure functions of the
// display's usable area, the picture's size and the requested scale, so they can be tested
// without a display.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace vpc::host {

struct WindowSize {
  int width = 0, height = 0;
  int scale = 0;  // the multiple of 320x240, or 0 when even 320x240 does not fit
};

// The window for `requested` times 320x240 on a display whose usable area is usable_w x
// usable_h, with a frame (title bar and borders) that adds frame_w x frame_h around it: the
// largest scale up to the one requested with which the whole window fits; when not even
// 320x240 does, the largest 4:3 size that does. A display that tells no usable area (0) takes
// the request.
WindowSize fit_window(int requested, int usable_w, int usable_h, int frame_w = 0, int frame_h = 0);

// The one line that says what the window got instead of the scale requested ("" when it got
// that scale), for the arguments and the result of fit_window().
std::string fit_note(int requested, int usable_w, int usable_h, int frame_w, int frame_h, const WindowSize& got);

// The largest 4:3 area inside an out_w x out_h window (where the picture goes), centred.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};
Rect picture_area(int out_w, int out_h);

// True when the picture is shown smaller than its own pixels in either direction; it is then
// shrunk by shrink_box(), else scaled up by taking the nearest pixel.
bool shrinks(int pic_w, int pic_h, int area_w, int area_h);

// An RGB24 picture of w x h shrunk to out_w x out_h (each no larger than the source) by area
// averaging: every output pixel is the mean of the source area it covers, so thin strokes of
// text stay visible instead of falling between sampled pixels.
std::vector<std::uint8_t> shrink_box(const std::uint8_t* rgb, int w, int h, int out_w, int out_h);

}  // namespace vpc::host
