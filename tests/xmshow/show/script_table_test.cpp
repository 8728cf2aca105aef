// The section table of the show script against the music's order and the archive: sections
// follow one another without a gap, every load names a record of its kind, the slots hold what
// each section needs, the frame clock runs wherever a flash may wait on it.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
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
#include "xmshow/scenes/title.h"
#include "xmshow/scenes/tunnel_object.h"
#include "xmshow/scenes/tunnel_panels.h"
#include "xmshow/scenes/tunnel_sprite.h"
#include "xmshow/scenes/two_objects.h"
#include "xmshow/scenes/water.h"
#include "xmshow/show/archive.h"
#include "xmshow/show/script.h"
#include "xmshow/show/show.h"

namespace {

using xmshow::end_test;
using xmshow::show_sections;
using xmshow::step;
using xmshow::step_kind;

// Counts over every entry of the fixed-size array, so trailing unused entries are counted as well,
// but only when `kind` is the kind those entries hold.
template <std::size_t N>
int count_steps(const step (&steps)[N], step_kind kind) {
  int n = 0;
  for (const step& s : steps) n += s.kind == kind;
  return n;
}

// Carries the music position and row from section to section. A position test moves the position
// to its end value and the row to 0; a row test keeps the position and moves the row to 32. For
// example, section 3 ends at ">=3", so section 4 must start at position 3, row 0; section 4 ends
// at "row>=32", so section 5 starts at position 3, row 32.
TEST(ScriptTable, SectionsFollowOneAnotherOverPositions0To79) {
  int position = 0, row = 0;
  for (int i = 0; i < xmshow::kSections; ++i) {
    const auto& s = show_sections[i];
    SCOPED_TRACE("section " + std::to_string(s.number));
    EXPECT_EQ(s.number, i + 1);
    EXPECT_EQ(s.first_position, position);
    EXPECT_EQ(s.first_row, row);
    EXPECT_EQ(s.test == end_test::position_below, i < 2);  // only the first two test first
    if (s.test == end_test::row_at_least) {
      // Only the last section waits for row 60; every other row test waits for row 32.
      EXPECT_EQ(s.end_value, i == xmshow::kSections - 1 ? 60u : 32u);
      // Set to 32 even for the last section's 60, so the final check below sees 32.
      row = 32;
    } else {
      // Position end values must strictly grow, so no two position-tested sections share an end
      // and none goes backwards.
      EXPECT_GT(static_cast<int>(s.end_value), position);
      position = static_cast<int>(s.end_value);
      row = 0;
    }
    // Counted over the whole frame array, so a second poll anywhere in it fails the test.
    EXPECT_EQ(count_steps(s.frame, step_kind::poll), 1);  // one poll per turn
  }
  EXPECT_EQ(position, 79);
  EXPECT_EQ(row, 32);  // the last section ends on row 60 of position 79
}

// Records are packed back to back after the title picture. Each offset is the previous one plus
// that record's size, picked by whether it is a texture. Reaching exactly kArchiveBytes after the
// last record means there is no gap or overlap at the end.
TEST(ScriptTable, RecordsHaveTheArchiveLayout) {
  std::uint32_t expected = xmshow::kTitlePictureBytes;
  for (int k = 1; k <= xmshow::kArchiveRecords; ++k) {
    EXPECT_EQ(xmshow::record_offset(k), expected) << "record " << k;
    expected += xmshow::is_texture_record(k) ? xmshow::kTextureRecordBytes : xmshow::kPictureRecordBytes;
  }
  EXPECT_EQ(expected, xmshow::kArchiveBytes);
}

// What each slot holds while a section runs (after its set-up): a record number, or 0 for the
// built-in or first contents.
struct Holding {
  // Inclusive range of section numbers that share the same slot contents.
  int first, last;
  std::array<int, 4> slots;
};
// The ranges together cover sections 1 to 36. For example, section 1 loads P(3,12) and then
// P(3,13), so after its set-up slot 3 holds 13 and the others still hold 0.
const Holding kHoldings[] = {
    {1, 1, {0, 0, 0, 13}},        {2, 12, {0, 23, 0, 13}},     {13, 14, {0, 22, 0, 13}},
    {15, 21, {1, 2, 18, 11}},     {22, 22, {1, 2, 3, 11}},     {23, 24, {14, 5, 3, 9}},
    {25, 26, {17, 5, 3, 9}},      {27, 27, {4, 5, 3, 9}},      {28, 28, {15, 7, 8, 10}},
    {29, 30, {20, 7, 8, 10}},     {31, 32, {21, 7, 8, 10}},    {33, 33, {6, 7, 8, 10}},
    {34, 34, {19, 7, 8, 10}},     {35, 35, {6, 7, 8, 10}},     {36, 36, {16, 7, 8, 10}},
};

// The slots carry over from section to section, so a section with no loads is checked against
// whatever earlier sections left. Each section's set-up loads are applied in order before the
// comparison, so a later load into the same slot wins.
TEST(ScriptTable, LoadsPutTheRecordsIntoTheSlotsEachSectionUses) {
  std::array<int, 4> slots{};
  int loads = 0;
  for (const auto& s : show_sections) {
    for (const step& st : s.setup) {
      if (st.kind != step_kind::load_picture && st.kind != step_kind::load_texture) continue;
      ++loads;
      // Slot numbers must lie in 0 to 3 to index the four-entry array below.
      ASSERT_GE(st.a, 0);
      ASSERT_LT(st.a, 4);
      // A texture load must name a texture record and a picture load a picture record, as the
      // archive layout decides.
      EXPECT_EQ(st.kind == step_kind::load_texture, xmshow::is_texture_record(st.b))
          << "section " << s.number << " record " << st.b;
      slots[static_cast<std::size_t>(st.a)] = st.b;
    }
    for (const Holding& h : kHoldings)
      if (s.number >= h.first && s.number <= h.last) {
        EXPECT_EQ(slots, h.slots) << "section " << s.number;
      }
  }
  EXPECT_EQ(loads, 24);  // the 23 records, record 6 twice
}

// Follows stop and restart in set-up order, so a set-up like "stop ... restart" leaves the clock
// running. A flash step counts frame ticks, so a flash in a section with the clock stopped would
// be caught here.
TEST(ScriptTable, TheFrameClockRunsWhereverAFlashWaitsOnIt) {
  bool running = false;  // start-up ends with the frame timer stopped
  for (const auto& s : show_sections) {
    for (const step& st : s.setup) {
      if (st.kind == step_kind::stop_frame_timer) running = false;
      if (st.kind == step_kind::restart_frame_clock) running = true;
    }
    const int flashes = count_steps(s.frame, step_kind::flash_F) + count_steps(s.frame, step_kind::flash_U) +
                        count_steps(s.frame, step_kind::flash_M) + count_steps(s.frame, step_kind::flash_L);
    if (flashes > 0) {
      EXPECT_TRUE(running) << "section " << s.number;
    }
    // Sections 1 and 2 run with the clock stopped; section 3's restart starts it, and every later
    // section must keep it running.
    EXPECT_EQ(running, s.number >= 3) << "section " << s.number;
  }
}

// The whole table as the show is meant to run, written out by hand: set-up steps, frame
// steps in order, and the end test (<N, >=N, =N, row>=N). P(slot, record) loads a picture,
// T(slot, record) a texture; F, U, M, L are the flash kinds.
struct ExpectedSection {
  // Each field holds the text that the describe functions produce for the section, with steps
  // joined by single spaces.
  const char* setup;
  const char* frame;
  const char* end;
};
const ExpectedSection kExpected[xmshow::kSections] = {
    {"P(3,12) intro_reveal P(3,13)", "poll", "<1"},
    {"P(1,23) dissolve_in", "poll", "<2"},
    {"init_rgb_display restart", "rgb_frame_distort present_rgb draw_logo_overlay poll", ">=3"},
    {"", "rgb_frame_distort present_rgb draw_caption_1 draw_logo_overlay poll", "row>=32"},
    {"", "rgb_frame_distort present_rgb draw_caption_2 draw_logo_overlay poll", ">=4"},
    {"", "rgb_frame_distort present_rgb draw_caption_3 draw_logo_overlay poll", "row>=32"},
    {"", "rgb_frame_distort present_rgb draw_caption_4 draw_logo_overlay poll", ">=5"},
    {"", "rgb_frame_distort present_rgb draw_caption_5 draw_logo_overlay poll", "row>=32"},
    {"", "rgb_frame_distort present_rgb draw_caption_6 draw_logo_overlay poll", ">=6"},
    {"", "rgb_frame_distort present_rgb draw_caption_7 draw_logo_overlay poll", "row>=32"},
    {"", "rgb_frame_distort present_rgb F draw_logo_overlay poll", ">=7"},
    {"", "rgb_frame_distort_dim_fast add_rgb_picture present_rgb F draw_logo_overlay poll", ">=11"},
    {"mode13 P(1,22) tick0 scene_envmap_object_init",
     "scene_envmap_object_draw scene_envmap_object_update poll U", "=15"},
    {"scene_wobble_object_init", "scene_wobble_object_draw scene_wobble_object_update poll U F", "=19"},
    {"stop mode12 restart black overscan4 load_title_picture spread_grey_palette T(0,1) T(1,2) P(2,18) P(3,11)",
     "poll F", "=21"},
    {"stop init_rgb_display restart", "rgb_frame_morph present_rgb draw_logo_overlay poll", ">=25"},
    {"", "rgb_frame_distort_dim draw_flares_2 present_rgb draw_logo_overlay poll", ">=26"},
    {"", "rgb_frame_distort_dim draw_flares_4 present_rgb draw_logo_overlay poll", ">=27"},
    {"", "rgb_frame_distort_dim draw_flares_6 present_rgb draw_logo_overlay poll", ">=28"},
    {"", "rgb_frame_distort_dim draw_flares_8 present_rgb draw_logo_overlay F poll", ">=29"},
    {"mode13 scene_landscape_init", "scene_landscape_draw scene_landscape_update poll", "=33"},
    {"T(2,3) scene_water_init", "scene_water_draw scene_water_update F poll", "=37"},
    {"init_rgb_display P(0,14) show_picture_rgb T(1,5) P(3,9)", "F poll", ">=39"},
    {"", "object_rgb_frame present_rgb_front poll", ">=43"},
    {"mode13 P(0,17) init_bump", "bump_frame poll", ">=45"},
    {"", "bump_frame_jump poll", ">=47"},
    {"T(0,4) mode13 scene_two_objects_init", "scene_two_objects_draw scene_two_objects_update poll M F", "=55"},
    {"init_rgb_display P(0,15) show_picture_rgb T(1,7) T(2,8) P(3,10)", "F poll", "=57"},
    {"T(0,20) mode13 scene_tunnel_panels_init_a", "scene_tunnel_panels_draw3 poll", "=58"},
    {"clear0 scene_tunnel_panels_init_b", "scene_tunnel_panels_draw6 poll", "=59"},
    {"clear0 T(0,21) scene_tunnel_panels_init_a", "scene_tunnel_panels_draw8 poll", "=60"},
    {"scene_tunnel_panels_init_b", "scene_tunnel_panels_draw3 poll", "=61"},
    {"clear0 show0 T(0,6) scene_tunnel_object_init", "scene_tunnel_object_draw scene_tunnel_object_update poll L",
     "=65"},
    {"T(0,19) scene_tunnel_sprite_init", "scene_tunnel_sprite_draw poll scene_tunnel_sprite_update F", "=73"},
    {"T(0,6) scene_finale_object_init", "scene_finale_object_draw poll scene_finale_object_update F", "=79"},
    {"P(0,16) show_picture_fade_in", "poll", "row>=60"},
};

// Pairs a routine's address with its own name written as a string, so the name stays tied to the
// function it points at.
#define ROUTINE(name) {reinterpret_cast<void*>(&xmshow::name), #name}
// Looks a call step's routine up by address. A routine missing from the map comes out as
// "unknown", which then fails the comparison with the written-out table.
std::string routine_name(void (*routine)()) {
  // Built once, on the first call.
  static const std::map<void*, std::string> names = {
      ROUTINE(intro_reveal), ROUTINE(dissolve_in), ROUTINE(init_rgb_display), ROUTINE(rgb_frame_distort),
      ROUTINE(present_rgb), ROUTINE(present_rgb_front), ROUTINE(draw_logo_overlay), ROUTINE(draw_caption_1),
      ROUTINE(draw_caption_2), ROUTINE(draw_caption_3), ROUTINE(draw_caption_4), ROUTINE(draw_caption_5),
      ROUTINE(draw_caption_6), ROUTINE(draw_caption_7), ROUTINE(rgb_frame_distort_dim_fast),
      ROUTINE(add_rgb_picture), ROUTINE(scene_envmap_object_init), ROUTINE(scene_envmap_object_draw),
      ROUTINE(scene_envmap_object_update), ROUTINE(scene_wobble_object_init), ROUTINE(scene_wobble_object_draw),
      ROUTINE(scene_wobble_object_update), ROUTINE(spread_grey_palette), ROUTINE(rgb_frame_morph),
      ROUTINE(rgb_frame_distort_dim), ROUTINE(draw_flares_2), ROUTINE(draw_flares_4), ROUTINE(draw_flares_6),
      ROUTINE(draw_flares_8), ROUTINE(scene_landscape_init), ROUTINE(scene_landscape_draw),
      ROUTINE(scene_landscape_update), ROUTINE(scene_water_init), ROUTINE(scene_water_draw),
      ROUTINE(scene_water_update), ROUTINE(show_picture_rgb), ROUTINE(object_rgb_frame), ROUTINE(init_bump),
      ROUTINE(bump_frame), ROUTINE(bump_frame_jump), ROUTINE(scene_two_objects_init),
      ROUTINE(scene_two_objects_draw), ROUTINE(scene_two_objects_update), ROUTINE(scene_tunnel_panels_init_a),
      ROUTINE(scene_tunnel_panels_init_b), ROUTINE(scene_tunnel_panels_draw3), ROUTINE(scene_tunnel_panels_draw6),
      ROUTINE(scene_tunnel_panels_draw8), ROUTINE(scene_tunnel_object_init), ROUTINE(scene_tunnel_object_draw),
      ROUTINE(scene_tunnel_object_update), ROUTINE(scene_tunnel_sprite_init), ROUTINE(scene_tunnel_sprite_draw),
      ROUTINE(scene_tunnel_sprite_update), ROUTINE(scene_finale_object_init), ROUTINE(scene_finale_object_draw),
      ROUTINE(scene_finale_object_update), ROUTINE(show_picture_fade_in),
      {reinterpret_cast<void*>(&xmshow::title_picture_step), "load_title_picture"},
  };
  const auto it = names.find(reinterpret_cast<void*>(routine));
  return it == names.end() ? "unknown" : it->second;
}
#undef ROUTINE

// Turns one step into the short notation of kExpected; a none step gives the empty string.
std::string describe(const step& s) {
  const auto pair = [](const char* kind, int a, int b) {
    return std::string(kind) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  };
  switch (s.kind) {
    case step_kind::none: return "";
    case step_kind::call: return routine_name(s.routine);
    case step_kind::poll: return "poll";
    case step_kind::flash_F: return "F";
    case step_kind::flash_U: return "U";
    case step_kind::flash_M: return "M";
    case step_kind::flash_L: return "L";
    case step_kind::load_picture: return pair("P", s.a, s.b);
    case step_kind::load_texture: return pair("T", s.a, s.b);
    // Modes 0x13 and 0x12 print as 13 and 12; any other value prints as its decimal number, e.g. a
    // = 3 gives "mode3".
    case step_kind::set_mode: return "mode" + std::to_string(s.a == 0x13 ? 13 : s.a == 0x12 ? 12 : s.a);
    case step_kind::reset_frame_tick: return "tick0";
    case step_kind::stop_frame_timer: return "stop";
    case step_kind::restart_frame_clock: return "restart";
    case step_kind::black_dac: return "black";
    case step_kind::overscan: return "overscan" + std::to_string(s.a);
    case step_kind::clear_block: return "clear" + std::to_string(s.a);
    case step_kind::show_block: return "show" + std::to_string(s.a);
  }
  // Reached only for a value that is none of the listed kinds.
  return "?";
}

// Stops at the first none step, so anything after it is never described. A list that starts with
// none gives "", which is how an empty set-up is written.
template <std::size_t N>
std::string describe(const step (&steps)[N]) {
  std::string out;
  for (const step& s : steps) {
    if (s.kind == step_kind::none) break;
    out += (out.empty() ? "" : " ") + describe(s);
  }
  return out;
}

// Prints the test symbol before the end value, e.g. position_equal with 15 gives "=15".
std::string describe_end(const xmshow::show_section& s) {
  const std::string v = std::to_string(s.end_value);
  switch (s.test) {
    case end_test::position_below: return "<" + v;
    case end_test::position_at_least: return ">=" + v;
    case end_test::position_equal: return "=" + v;
    case end_test::row_at_least: return "row>=" + v;
  }
  return "?";
}

// Compares set-up, frame and end text of every section, so any added, dropped or reordered step
// shows up as a text mismatch.
TEST(ScriptTable, MatchesTheShowAsWrittenOut) {
  for (int i = 0; i < xmshow::kSections; ++i) {
    const auto& s = show_sections[i];
    EXPECT_EQ(describe(s.setup), kExpected[i].setup) << "section " << i + 1 << " set-up";
    EXPECT_EQ(describe(s.frame), kExpected[i].frame) << "section " << i + 1 << " frame";
    EXPECT_EQ(describe_end(s), kExpected[i].end) << "section " << i + 1 << " end";
  }
}

// run_section's end tests against a music position that a frame step sets from a script:
// already past the end when the section starts, or jumping over it.
std::vector<std::uint32_t> script_positions;
// Index of the next scripted position to hand out.
std::size_t script_turn = 0;
// Frame turns taken so far; the test compares this with the expected count.
int turns = 0;
// Each call is one frame turn. Once the script runs out, the last position keeps being repeated.
void next_position() {
  ++turns;
  xmshow::show_state.music_position = script_positions[std::min(script_turn++, script_positions.size() - 1)];
  // Setting the row to the same value lets the row-test cases use the same script numbers.
  xmshow::show_state.music_row = xmshow::show_state.music_position;  // rows follow the same script
}

// From the cases: position_below is checked before the first turn, and the other tests after each
// turn. With position_below 5 and a start of 3, turn 1 sets 4 (still below, so it goes on) and
// turn 2 sets 6 (not below, so it ends): 2 turns. position_equal needs the exact value, so 4, 6,
// 7, 0, 5 takes 5 turns.
TEST(RunSection, EndTestsWhenTheMusicHasPassedOrJumpsOverTheEnd) {
  struct Case {
    end_test test;
    std::uint32_t end_value;
    std::uint32_t start;                      // position (and row) when the section starts
    std::vector<std::uint32_t> positions;     // set by the frame turns, in order
    int turns;                                // frame turns until the section ends
  };
  const Case cases[] = {
      {end_test::position_below, 5, 7, {7}, 0},             // tested first: no turn at all
      {end_test::position_below, 5, 3, {4, 6}, 2},           // jumps over 5: ends at 6
      {end_test::position_at_least, 5, 7, {7}, 1},          // tested after a turn: one turn
      {end_test::position_at_least, 5, 3, {4, 6}, 2},
      {end_test::position_equal, 5, 3, {4, 5}, 2},
      {end_test::position_equal, 5, 3, {4, 6, 7, 0, 5}, 5},  // passes 5: runs on until 5 comes again
      {end_test::position_equal, 5, 7, {7, 8, 5}, 3},
      {end_test::row_at_least, 32, 0, {16, 40}, 2},         // a row past 32 ends it too
      {end_test::row_at_least, 32, 40, {40}, 1},
  };
  vpc::Machine machine;
  for (const Case& c : cases) {
    xmshow::show_section s{};
    s.number = 99;
    // The section's frame is this one scripted call; each turn moves the position.
    s.frame[0] = {step_kind::call, &next_position};
    s.test = c.test;
    s.end_value = c.end_value;
    // The script globals outlive each case, so all of them are reset before each run.
    script_positions = c.positions;
    script_turn = 0;
    turns = 0;
    // Position and row start equal, matching next_position, which keeps them equal.
    xmshow::show_state.music_position = c.start;
    xmshow::show_state.music_row = c.start;
    xmshow::run_section(s);
    EXPECT_EQ(turns, c.turns) << describe_end(s) << " from " << c.start;
  }
}

}  // namespace
