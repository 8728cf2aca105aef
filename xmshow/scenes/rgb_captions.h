// The overlays on the RGB display's draw page: the makers' mark and the seven captions.
// Called by the show script without arguments: inits once when a section starts, frame
// routines once per turn of its loop.
#pragma once

namespace xmshow {

void draw_logo_overlay();
void draw_caption_1();
void draw_caption_2();
void draw_caption_3();
void draw_caption_4();
void draw_caption_5();
void draw_caption_6();
void draw_caption_7();

}  // namespace xmshow
