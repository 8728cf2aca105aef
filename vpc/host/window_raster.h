// The raster the window shows: the frame's active picture inside the border a CRT shows around
// it, the VGA's overscan, each row's sides in the overscan colour the beam had on that row.
// A pure function of the frame, so that it can be tested without a display.
#pragma once
#include <cstdint>
#include <vector>

#include "vpc/devices/vga/vga.h"

namespace vpc::host {

// The overscan around a picture of width x height at its mode's timing. Across, one character
// clock each side: 8 dots of the 640-dot clock (4 pixels of the 320-wide modes, which take two
// dots a pixel; 8 of the 640-wide), 9 dots in the 720-dot text mode. Down, in scan lines: 7 above
// and below the 400-line modes (the 200-row modes scan each row twice), 8 around 480 lines.
struct Overscan {
  int side = 0;       // pixels left and right of the picture
  int lines = 0;      // scan lines above and below it
  int row_lines = 1;  // scan lines per row of the picture
};
Overscan overscan_of(int width, int height);

// An RGB24 image of width x height.
struct Raster {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

// The whole raster of f, in its own pixels across and in scan lines down: each scan line of a
// row has the row's pixels between margins in the row's overscan colour; the lines above take
// the first row's colour and those below the last row's. A frame without its border colours
// has a black border.
void compose_raster(const Frame& f, Raster& out);

}  // namespace vpc::host
