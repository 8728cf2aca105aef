/*
 * Holds the show script as a table of 36 sections and the interpreter that plays it.
 * run_show_script walks show_sections in order. run_section runs a section's set-up steps once,
 * then its frame steps turn after turn until section_over sees the music position or row that
 * poll_music copied into show_state. run_step sends each step kind to a scene routine, an archive
 * load, a BIOS mode set, or a DAC or block routine. Flash steps consume requests that the music's
 * sync commands set: each is tested, shown for two frame ticks, then stored back as 0.
 */
#include "xmshow/show/script.h"

#include <string>

#include "vpc/pc.h"
#include "vpc/soundkit/soundkit.h"
#include "xmshow/scenes/bump.h"
#include "xmshow/scenes/distortion.h"
#include "xmshow/scenes/flares.h"
#include "xmshow/scenes/intro.h"
#include "xmshow/scenes/landscape.h"
#include "xmshow/scenes/object_scenes.h"
#include "xmshow/scenes/picture_display.h"
#include "xmshow/scenes/rgb_captions.h"
#include "xmshow/scenes/rgb_display.h"
#include "xmshow/scenes/rgb_object.h"
#include "xmshow/scenes/scene_common.h"
#include "xmshow/scenes/title.h"
#include "xmshow/scenes/tunnel_object.h"
#include "xmshow/scenes/tunnel_panels.h"
#include "xmshow/scenes/tunnel_sprite.h"
#include "xmshow/scenes/two_objects.h"
#include "xmshow/scenes/water.h"
#include "xmshow/show/archive.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/palette.h"
#include "xmshow/show/show.h"

namespace xmshow {

namespace {

// Step builders, so that the table below reads like the script.
constexpr step call(void (*routine)()) { return {step_kind::call, routine}; }
// The slot goes in a and the archive record number in b; run_step turns the record into an offset
// through record_offset.
constexpr step pic(int slot, int record) { return {step_kind::load_picture, nullptr, slot, record}; }
constexpr step tex(int slot, int record) { return {step_kind::load_texture, nullptr, slot, record}; }
// These builders carry their one value in a; b stays 0.
constexpr step mode(int m) { return {step_kind::set_mode, nullptr, m}; }
constexpr step overscan(int colour) { return {step_kind::overscan, nullptr, colour}; }
constexpr step clear(int block) { return {step_kind::clear_block, nullptr, block}; }
constexpr step show(int block) { return {step_kind::show_block, nullptr, block}; }
// Steps with no routine and no values; every field but kind keeps its default.
constexpr step poll{step_kind::poll};
constexpr step F{step_kind::flash_F};
constexpr step U{step_kind::flash_U};
constexpr step M{step_kind::flash_M};
constexpr step L{step_kind::flash_L};
constexpr step tick0{step_kind::reset_frame_tick};
constexpr step stop{step_kind::stop_frame_timer};
constexpr step restart{step_kind::restart_frame_clock};
constexpr step black{step_kind::black_dac};

// Short names for the end tests so each table row fits on one line.
constexpr auto below = end_test::position_below;
constexpr auto at_least = end_test::position_at_least;
constexpr auto equal = end_test::position_equal;
constexpr auto row = end_test::row_at_least;

// The values go straight into AX for INT 10h, so AH is 0 (set mode) and AL is the mode.
constexpr int kMode13 = 0x13, kMode12 = 0x12;

}  // namespace

// Gives load_title_picture the void() shape that call() needs for a step routine.
void title_picture_step() { load_title_picture(); }  // its result is not used

// clang-format off
const show_section show_sections[kSections] = {
  { 1,  0,  0, {pic(3, 12), call(intro_reveal), pic(3, 13)}, {poll}, below, 1},
  { 2,  1,  0, {pic(1, 23), call(dissolve_in)}, {poll}, below, 2},
  { 3,  2,  0, {call(init_rgb_display), restart},
    {call(rgb_frame_distort), call(present_rgb), call(draw_logo_overlay), poll}, at_least, 3},
  { 4,  3,  0, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_1), call(draw_logo_overlay), poll}, row, 32},
  { 5,  3, 32, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_2), call(draw_logo_overlay), poll}, at_least, 4},
  { 6,  4,  0, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_3), call(draw_logo_overlay), poll}, row, 32},
  { 7,  4, 32, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_4), call(draw_logo_overlay), poll}, at_least, 5},
  { 8,  5,  0, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_5), call(draw_logo_overlay), poll}, row, 32},
  { 9,  5, 32, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_6), call(draw_logo_overlay), poll}, at_least, 6},
  {10,  6,  0, {}, {call(rgb_frame_distort), call(present_rgb), call(draw_caption_7), call(draw_logo_overlay), poll}, row, 32},
  {11,  6, 32, {}, {call(rgb_frame_distort), call(present_rgb), F, call(draw_logo_overlay), poll}, at_least, 7},
  {12,  7,  0, {},
    {call(rgb_frame_distort_dim_fast), call(add_rgb_picture), call(present_rgb), F, call(draw_logo_overlay), poll},
    at_least, 11},
  {13, 11,  0, {mode(kMode13), pic(1, 22), tick0, call(scene_envmap_object_init)},
    {call(scene_envmap_object_draw), call(scene_envmap_object_update), poll, U}, equal, 15},
  {14, 15,  0, {call(scene_wobble_object_init)},
    {call(scene_wobble_object_draw), call(scene_wobble_object_update), poll, U, F}, equal, 19},
  {15, 19,  0, {stop, mode(kMode12), restart, black, overscan(4), call(title_picture_step),
                call(spread_grey_palette), tex(0, 1), tex(1, 2), pic(2, 18), pic(3, 11)},
    {poll, F}, equal, 21},
  {16, 21,  0, {stop, call(init_rgb_display), restart},
    {call(rgb_frame_morph), call(present_rgb), call(draw_logo_overlay), poll}, at_least, 25},
  {17, 25,  0, {}, {call(rgb_frame_distort_dim), call(draw_flares_2), call(present_rgb), call(draw_logo_overlay), poll}, at_least, 26},
  {18, 26,  0, {}, {call(rgb_frame_distort_dim), call(draw_flares_4), call(present_rgb), call(draw_logo_overlay), poll}, at_least, 27},
  {19, 27,  0, {}, {call(rgb_frame_distort_dim), call(draw_flares_6), call(present_rgb), call(draw_logo_overlay), poll}, at_least, 28},
  {20, 28,  0, {}, {call(rgb_frame_distort_dim), call(draw_flares_8), call(present_rgb), call(draw_logo_overlay), F, poll}, at_least, 29},
  {21, 29,  0, {mode(kMode13), call(scene_landscape_init)},
    {call(scene_landscape_draw), call(scene_landscape_update), poll}, equal, 33},
  {22, 33,  0, {tex(2, 3), call(scene_water_init)},
    {call(scene_water_draw), call(scene_water_update), F, poll}, equal, 37},
  {23, 37,  0, {call(init_rgb_display), pic(0, 14), call(show_picture_rgb), tex(1, 5), pic(3, 9)},
    {F, poll}, at_least, 39},
  {24, 39,  0, {}, {call(object_rgb_frame), call(present_rgb_front), poll}, at_least, 43},
  {25, 43,  0, {mode(kMode13), pic(0, 17), call(init_bump)}, {call(bump_frame), poll}, at_least, 45},
  {26, 45,  0, {}, {call(bump_frame_jump), poll}, at_least, 47},
  {27, 47,  0, {tex(0, 4), mode(kMode13), call(scene_two_objects_init)},
    {call(scene_two_objects_draw), call(scene_two_objects_update), poll, M, F}, equal, 55},
  {28, 55,  0, {call(init_rgb_display), pic(0, 15), call(show_picture_rgb), tex(1, 7), tex(2, 8), pic(3, 10)},
    {F, poll}, equal, 57},
  {29, 57,  0, {tex(0, 20), mode(kMode13), call(scene_tunnel_panels_init_a)},
    {call(scene_tunnel_panels_draw3), poll}, equal, 58},
  {30, 58,  0, {clear(0), call(scene_tunnel_panels_init_b)}, {call(scene_tunnel_panels_draw6), poll}, equal, 59},
  {31, 59,  0, {clear(0), tex(0, 21), call(scene_tunnel_panels_init_a)},
    {call(scene_tunnel_panels_draw8), poll}, equal, 60},
  {32, 60,  0, {call(scene_tunnel_panels_init_b)}, {call(scene_tunnel_panels_draw3), poll}, equal, 61},
  {33, 61,  0, {clear(0), show(0), tex(0, 6), call(scene_tunnel_object_init)},
    {call(scene_tunnel_object_draw), call(scene_tunnel_object_update), poll, L}, equal, 65},
  {34, 65,  0, {tex(0, 19), call(scene_tunnel_sprite_init)},
    {call(scene_tunnel_sprite_draw), poll, call(scene_tunnel_sprite_update), F}, equal, 73},
  {35, 73,  0, {tex(0, 6), call(scene_finale_object_init)},
    {call(scene_finale_object_draw), poll, call(scene_finale_object_update), F}, equal, 79},
  {36, 79,  0, {pic(0, 16), call(show_picture_fade_in)}, {poll}, row, 60},
};
// clang-format on

namespace {

// Decimal text for the log_event arguments.
std::string dec(long long v) { return std::to_string(v); }

// Holds until frame_tick has changed once, re-reading it on every turn.
void wait_frame_tick() {
  // The tick is remembered before the loop, so the wait ends at the next change and not at once.
  // read_word re-reads the value each turn because on_frame_tick changes it from the timer
  // interrupt.
  show_state.flash_last_tick = read_word(show_state.frame_tick);
  while (read_word(show_state.frame_tick) == show_state.flash_last_tick) vpc::idle();
}

// One set request of a partial white flash: flash palette 63 on its DAC range, then cleared.
void serve_white(std::uint32_t& request, char kind, int first_entry, int byte_count) {
  // The request is cleared only after the flash is done: test, act, then store 0, as the
  // show_state rules require.
  if (read_word(request) == 0) return;
  // flash_palette(5) is the uniform 63 palette. The byte counts are three per entry, so 384 bytes
  // from entry 128 cover entries 128-255.
  flash(kind, flash_palette(5), first_entry, byte_count);
  request = 0;
}

// The palette flashes, brightest first: requests 5, 4, 3, 2, 1.
void serve_flash_requests() {
  // n counts down, so flash_request[4] (level 63) flashes first. Pending requests flash one after
  // another, and each holds for two waits.
  for (int n = kFlashRequests; n >= 1; --n) {
    std::uint32_t& request = show_state.flash_request[n - 1];
    // Requests that are not set are skipped; with none set, this step costs five reads.
    if (read_word(request) == 0) continue;
    flash('F', flash_palette(n), 0, kPaletteBytes);
    request = 0;
  }
}

// Example: mode 13h gives AX = 0013h.
void set_video_mode(int m) {
  vpc::Regs r;
  r.set_ax(static_cast<std::uint16_t>(m));
  vpc::int86(0x10, r);
}

// position_below and position_at_least use the same comparison; run_section differs only in when
// it makes the test.
bool section_over(const show_section& s) {
  const std::uint32_t position = show_state.music_position;
  switch (s.test) {
    case end_test::position_below:
    case end_test::position_at_least: return position >= s.end_value;
    case end_test::position_equal: return position == s.end_value;
    // Example: section 4 (row, 32) ends at the first turn that sees row 32 or more. That turn is
    // still in position 3, and section 5 starts on row 32.
    case end_test::row_at_least: return show_state.music_row >= s.end_value;
  }
  // Reached only for a value outside the four enumerators; returning true ends the section rather
  // than looping for ever.
  return true;
}

void run_steps(const step* steps, int count) {
  // Array entries left out of a table row are built with kind none, so the first none ends the
  // list. The count stops a full list; for example, section 3's frame has 4 steps, and entry 4 is
  // none.
  for (int i = 0; i < count && steps[i].kind != step_kind::none; ++i) run_step(steps[i]);
}

}  // namespace

void flash(char kind, const std::uint8_t* palette, int first_entry, int byte_count) {
  // The whole DAC is saved before the range is overwritten, so restore_palette also puts back
  // entries outside the flashed range exactly.
  save_palette();
  set_dac_range(palette, first_entry, byte_count);
  vpc::log_event("flash", {std::string(1, kind), dec(first_entry), dec(byte_count)});
  // Each wait ends only when frame_tick changes, so a flash needs the frame timer running. Started
  // just after a tick, the two waits hold for about two refreshes; started just before one, they
  // hold for a little over one.
  wait_frame_tick();
  wait_frame_tick();
  restore_palette();
}

// a and b mean what the builders put in them: slot and record, mode, colour, or block.
void run_step(const step& s) {
  switch (s.kind) {
    case step_kind::none: break;
    case step_kind::call: s.routine(); break;
    case step_kind::poll: poll_music(); break;
    case step_kind::flash_F: serve_flash_requests(); break;
    case step_kind::flash_U: serve_white(show_state.white_flash_upper, 'U', 128, 384); break;
    case step_kind::flash_M: serve_white(show_state.white_flash_middle, 'M', 64, 192); break;
    case step_kind::flash_L: serve_white(show_state.white_flash_lower, 'L', 0, 384); break;
    case step_kind::load_picture: load_picture_record(s.a, record_offset(s.b)); break;
    case step_kind::load_texture: load_texture_record(s.a, record_offset(s.b)); break;
    case step_kind::set_mode: set_video_mode(s.a); break;
    // A plain store of the whole word, which the interrupt's add-1 can follow at any time.
    case step_kind::reset_frame_tick: show_state.frame_tick = 0; break;
    case step_kind::stop_frame_timer: vpc::sound_stop_frame_timer(); break;
    case step_kind::restart_frame_clock: restart_frame_clock(); break;
    case step_kind::black_dac: set_dac_range(black_palette, 0, kPaletteBytes); break;
    case step_kind::overscan: set_overscan(static_cast<std::uint8_t>(s.a)); break;
    // The block number indexes block_selectors. Only entries 0-5 hold allocated blocks; the script
    // uses block 0.
    case step_kind::clear_block: clear_block(block_selectors[s.a]); break;
    case step_kind::show_block: show_block(block_selectors[s.a]); break;
  }
}

void run_section(const show_section& s) {
  vpc::begin_run("section", dec(s.number));
  vpc::log_event("section", {dec(s.number), dec(show_state.music_position), dec(show_state.music_row)});
  run_steps(s.setup, kMaxSetupSteps);
  // position_below is tested before each turn, so no frame runs if the music is already past the
  // end. Example: section 2 (below 2) runs no turn when the music is already at position 2.
  if (s.test == end_test::position_below) {
    while (!section_over(s)) run_steps(s.frame, kMaxFrameSteps);
    return;
  }
  // Every other test runs the frame steps at least once before checking, so each such section
  // draws at least one frame.
  do {
    run_steps(s.frame, kMaxFrameSteps);
  } while (!section_over(s));
}

void run_show_script() {
  // Sections follow each other with nothing between them. Each set-up starts wherever the previous
  // end test left the music.
  for (const show_section& s : show_sections) run_section(s);
}

}  // namespace xmshow
