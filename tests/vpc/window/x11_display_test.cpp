// The reason a window's X screen cannot show it, made from what was read of the screen: true
// colour (TrueColor or DirectColor) of 15 bits or more is enough, anything else is named with
// its depth and, for the visual classes that take their colours from a colour map, as a palette;
// a screen of more than 8 bits a channel is enough when it has a visual of 8 bits a channel too.
#include <gtest/gtest.h>
// Xlib's names after GoogleTest, whose names its macros would take.
#include <X11/X.h>
#undef None

#include <string>

#include "vpc/host/x11_display.h"

namespace vpc::host {
namespace {

X11Screen screen(int depth, int visual_class, int channel_bits = 8, bool eight_bit_visual = true) {
  X11Screen s;
  s.on_x11 = true;
  s.depth = depth;
  s.visual_class = visual_class;
  s.channel_bits = channel_bits;
  s.eight_bit_visual = eight_bit_visual;
  return s;
}

std::string short_of(int depth, const char* palette) {
  return "its screen has " + std::to_string(depth) + "-bit colour" + palette +
         ", and the window needs true colour of 15 bits or more";
}

TEST(X11Display, TrueColourOfFifteenBitsOrMoreIsEnough) {
  EXPECT_EQ(x11_colour_shortfall(screen(15, TrueColor)), "");
  EXPECT_EQ(x11_colour_shortfall(screen(16, TrueColor)), "");
  EXPECT_EQ(x11_colour_shortfall(screen(24, TrueColor)), "");
  EXPECT_EQ(x11_colour_shortfall(screen(24, DirectColor)), "");
  EXPECT_EQ(x11_colour_shortfall(screen(30, TrueColor, 10, true)), "");
  EXPECT_EQ(x11_colour_shortfall(screen(30, DirectColor, 10, true)), "");
}

TEST(X11Display, NamesDeepColourWithNoVisualOfEightBitsAChannel) {
  for (const int visual_class : {TrueColor, DirectColor})
    EXPECT_EQ(x11_colour_shortfall(screen(30, visual_class, 10, false)),
              "its screen has 30-bit colour of 10 bits a channel and no visual of 8 bits a channel beside it, which the "
              "window needs")
        << visual_class;
  // Up to 8 bits a channel, the screen's own visual is enough.
  EXPECT_EQ(x11_colour_shortfall(screen(24, TrueColor, 8, false)), "");
}

TEST(X11Display, NamesTooFewBitsOfTrueColour) {
  EXPECT_EQ(x11_colour_shortfall(screen(14, TrueColor)), short_of(14, ""));
  EXPECT_EQ(x11_colour_shortfall(screen(8, DirectColor)), short_of(8, ""));
}

TEST(X11Display, NamesAPaletteAtAnyDepth) {
  for (const int visual_class : {PseudoColor, StaticColor, GrayScale, StaticGray}) {
    EXPECT_EQ(x11_colour_shortfall(screen(8, visual_class)), short_of(8, " from a palette")) << visual_class;
    EXPECT_EQ(x11_colour_shortfall(screen(24, visual_class)), short_of(24, " from a palette")) << visual_class;
  }
  EXPECT_EQ(x11_colour_shortfall(screen(1, StaticGray)), short_of(1, " from a palette"));
}

// A window not on X has no X screen to fall short: its reason is SDL's.
TEST(X11Display, SaysNothingOffX) {
  X11Screen off_x = screen(8, PseudoColor);
  off_x.on_x11 = false;
  EXPECT_EQ(x11_colour_shortfall(off_x), "");
  const X11Screen no_window = x11_screen(nullptr);
  EXPECT_FALSE(no_window.on_x11);
  EXPECT_STREQ(no_window.name, "");
}

}  // namespace
}  // namespace vpc::host
