// What the period machine's slow operations cost in virtual time. Code between platform calls
// takes no time; these charges make loops that run "as fast as the machine allows" run at a
// period speed.
//
// The reference machine, the one every figure below is counted for:
//   - a 486DX2 at 66 MHz: one clock is 15.15 ns. Instruction clocks are the 486's own, with
//     operands in the 8 KB internal cache: MOV, ADD, SUB, CMP, INC, AND r,r or r,m 1 clock
//     (ADD m,r 3); MOVZX/MOVSX 3; a taken jump 3, one not taken 1; a register used as an
//     address right after it was loaded one more (the address-generation interlock); 16-bit
//     operations in 32-bit code one more for the operand-size prefix; SAR/SHL r,imm 2,
//     SHLD r,r,imm 2 (3 with the count in CL); CWD/CDQ 3; IMUL r16 13-26 and IMUL r32 13-42
//     clocks, ten plus the significant bits of the multiplier (at least three), so about 20
//     for a coordinate of ten bits and 19 for one of nine; IDIV r16 27, IDIV r32 43 and the
//     unsigned DIV r16 24, DIV r32 40 whatever the operands.
//   - 8 KB internal write-through cache, 16-byte lines, a 4-entry write buffer.
//   - a 33 MHz memory bus (two CPU clocks a bus clock): a line fill is a 2-1-1-1 burst, 5 bus
//     clocks for 16 bytes (150 ns, 9.4 ns a byte read); every write goes to the bus, 2 bus
//     clocks (60 ns) for up to 4 bytes, 15 ns a byte written as double words. A loop with
//     4 clocks or more between its stores runs at its clock count: the write buffer hides
//     them. A read that misses the cache waits until the buffered writes have gone out
//     (they miss the cache too), so line fills and writes take the bus one after another.
//   - a local-bus VGA: about 25 MB/s through the A0000h window (40 ns a byte, wait states of
//     the card included), reads as slow as writes.
// The CPU work figures are for the code these shows run: fixed-point integer arithmetic,
// table lookups, no FPU in the inner loops.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "vpc/core/clock.h"

namespace vpc {

// Kinds of counted CPU work that code between platform calls charges with vpc::work().
enum class Work : std::uint8_t {
  vertex_rotated,    // a position through a 3x3 fixed-point matrix plus translation
  normal_rotated,    // a normal through the matrix (no translation)
  point_projected,   // x and y scaled by the focal factor and divided by the depth
  face_listed,       // a face's visibility test and its entry in a draw list
  sort_compare,      // one comparison (and the swap it may cause) of a sort
  pixel_drawn,       // one pixel of a rasteriser's inner loop (texel fetch and store)
  span_drawn,        // one span's set-up (edge steps, clipping, the loop entry)
  effect_pixel,      // one pixel of a per-pixel effect: table lookup, lighting, cell, voxel sample
  normal_envmap,     // a normal through two columns of the matrix to environment-map u and v
  texture_column,    // a textured triangle's column: its set-up and its u and v divisions
  q15_point_turned,  // a point through three 16-bit Q15 plane rotations
  q15_point_projected,  // a point's x and y divided by its depth in 16 bits
  vertex_wobbled,    // a model vertex moved by two sine-table samples
  tunnel_pixel,      // one pixel of the tunnel: a texel through two map bytes, both advanced
  map_entry,         // one entry of a distortion map: texel, palette, three pixel pairs stored
  map_step_entry,    // one entry of a morphing map stepped toward its target, byte by byte
  rgb_add_pixel,     // one pixel added into the three colour planes, each channel clamped
  rgb_fade_byte,     // one colour-plane byte faded down, clamped at zero
  rgb_present_byte,  // one byte of the RGB display's present: a plane byte gathered, its ramp
                     // added, stored to the VGA (the window write itself is charged apart)
  bump_pixel,        // one pixel of the two-light relief
  memory_byte,       // one byte copied, cleared or compared in blocks beyond the cache
  // The effect parts of modshow: loops whose instruction mix none of the kinds above fits.
  drop_pixel,              // a drop field pixel shaded by its slope through the light table
  fade_component,          // a palette component blended through the multiply table
  multable_entry,          // an entry of the multiply table: a 16-bit product, shift, store
  rotation_product,        // a 16-bit product of two rotation matrix entries, shifted, summed
  multable_lookup,         // an 8-bit product through the multiply table, summed
  lattice_collide_cell,    // a lattice gas cell's class lookup on collision
  lattice_collide_choice,  // the turn counter, choice and outcome of a class of 2 or more
  lattice_move_cell,       // a lattice gas cell gathered from its six neighbours
  lattice_cell_shown,      // a cell gathered into a screen line
  fire_move_cell,          // a burning gas cell: particles and heats gathered, heat averaged
  heattab_entry,           // an entry of the heat average table: a division and a clamp
  land_point,              // a height of the landscape's subdivision
  voxel_sample,            // a sample of the voxel caster: map, height, column, row, shade
  voxel_column_test,       // a screen column of a sample's span tested against its top
  voxel_top_drawn,         // a new top pixel of a column written
  column_fill_pixel,       // a pixel of the fill down the columns
  burn_quad,               // four pixels of the fire and smoke filter
  lens_pixel,              // a pixel under the lens: displaced, tinted
  dot_turned,              // a point of the dot cloud: 18 products, projected, plotted
  object_point_turned,     // a vertex or normal of the object: 12 products
  face_bucketed,           // a face's depth key entered into its bucket
  face_drawn,              // a face handed to the triangle filler, and the filler's set-up
  ratio_divided,           // a texture coordinate of the ratio mode: one division
  trian_row,               // a row of the triangle filler: span width, texel steps, jump
  trian_pixel,             // a pixel of a filler span: texel fetch, two steps, packed store
  object_dot,              // a vertex of the object drawn as a dot
  rotator_pixel,           // a pixel of the rotator: two offsets added, a byte read
  count_
};

// Virtual ns of n clocks of the reference machine's 66 MHz processor (15.15 ns a clock).
constexpr ns_t clocks_ns(ns_t n) { return (n * 1515 + 50) / 100; }

struct Costs {
  ns_t port_io = 1 * kNsPerUs;          // one port read or write
  ns_t vga_byte = 40;                   // one byte through the VGA window (local bus, ~25 MB/s)
  ns_t service_call = 10 * kNsPerUs;    // any BIOS, DOS or DPMI call (a mode set: bytes cleared)
  ns_t file_byte = 500;                 // one byte read from a file
  ns_t soundkit_call = 5 * kNsPerUs;    // one sound-kit operation

  // Counted CPU work, virtual ns per unit, indexed by Work: the clocks of the loop's
  // instructions at 15.15 ns, rounded.
  std::array<ns_t, static_cast<std::size_t>(Work::count_)> work = {
      // vertex_rotated, 224 clocks: three MOVSX loads 9; nine matrix loads and IMUL r32 by
      // the coordinate 9 x 21; six adds 6; three SARs 6; three translation adds 3; three
      // word stores 6; the loop 5.
      3400,
      // normal_rotated, 221 clocks: the same without the translation adds.
      3350,
      // point_projected, 147 clocks: two IMUL r32 by the focal factor 2 x 20 and two
      // IDIV r32 2 x 43; three MOVSX loads 9; the depth add 1; two centre adds 2; two word
      // stores 4; the loop 5.
      2230,
      // face_listed, 82 clocks: three flag lookups through the vertex numbers 9; six screen
      // coordinates through them 12; four differences 4; two IMUL r32 of nine-bit differences
      // 38; the sign test 5; the depth sum 6; the list store and count 3; the loop 5. Faces off
      // the picture skip the products, faces turned away the sum and the store.
      1240,
      // sort_compare, about 6.6 clocks: CMP m,r 2, a taken jump 3, the index step 1, a swap
      // now and then.
      100,
      // pixel_drawn, 9 clocks: the texel address from the high bytes of u and v 2; the texel
      // load and its interlock 2; the store 1; two 16-bit adds with their prefix 4.
      136,
      // span_drawn, about 40 clocks: two edges' x steps with their error terms 8; clip tests
      // 8; the run's length and start address 5; the jump into the unrolled run 5; loads and
      // stores of the edge state 9; the loop 5.
      600,
      // effect_pixel, about 6.6 clocks: a byte load 1, a table lookup and its interlock 2, a
      // store 1, the loop's step 2-4 as far as it is unrolled.
      100,
      // normal_envmap, 154 clocks: three MOVSX loads 9; six matrix loads and IMUL r32 by the
      // normal's component 6 x 21; four adds 4; two SARs 4; two +128 adds 2; two word stores
      // 4; the loop 5.
      2330,
      // texture_column, 138 clocks: the set-up of span_drawn 40; u and v each CDQ 3, a shift
      // 2, IDIV r32 43 and the step stored 1, 2 x 49.
      2090,
      // q15_point_turned, 320 clocks: twelve IMUL r16 by a nine-bit coordinate, each with its
      // operand load and the Q15 shift back (SHL, RCL) 12 x 25; six 16-bit adds 12; three word
      // stores 6; the loop 5 (less the products' shared loads).
      4850,
      // q15_point_projected, 85 clocks: the depth add and zero test 4; x and y each loaded 1,
      // shifted by 8 3, CWD 3, IDIV r16 27, the centre added 2 and stored 2, 2 x 38; the
      // loop 5.
      1290,
      // vertex_wobbled, 24 clocks: two sine-table indices stepped and masked 4 and looked up
      // with their interlocks 4; three 16-bit ADD m,r with their prefix 12; the loop 4.
      360,
      // tunnel_pixel, 16 clocks: the two map bytes loaded as the texel address's high and low
      // byte 2; the texel load and its interlock 2; the store 1; both maps advanced in place
      // (ADD m,r) 6; the loop 4; the line fills of the three 64 KB streams about 1. Three
      // bus writes a pixel (12 clocks) stay within the write buffer's pace.
      240,
      // map_entry, 23 clocks: the map word loaded 2; the two offsets added bytewise 2; the
      // texel load and its interlock 2; the index times 3 (LEA) and its interlock 2; three
      // palette bytes loaded and doubled 6; three 16-bit pixel-pair stores 6; the loop 3.
      350,
      // map_step_entry, 20 clocks: the entry and its target loaded 3; each byte compared,
      // branched and stepped 2 x 6; the entry stored 2; the loop 3.
      300,
      // rgb_add_pixel, 25 clocks: the source index loaded 1 and times 3 with its interlock 2;
      // per channel the plane byte loaded 1, the colour component added (ADD r,m) 2, compared
      // with 63 1, the clamp's jump not taken 1 and the byte stored 1, 3 x 6; the loop 4.
      380,
      // rgb_fade_byte, 6 clocks: the byte loaded 1, the fade subtracted 1, the clamp's jump
      // not taken 1, stored 1; the loop, shared by an even and an odd byte, 2.
      90,
      // rgb_present_byte, 128 ns a byte written, of which the window write's 40 ns is
      // charged by the write itself and 88 here. Per video plane a loop over its 399 lines,
      // two bytes an iteration: each byte loaded from its colour plane 1, its ramp added 1
      // and stored to the window 1; both pointers stepped 2; the count and the taken jump 4:
      // 12 clocks an iteration, 6 a byte (91 ns). The write buffer takes each window write
      // (40 ns) while the next clocks run. The bytes a video plane takes lie four apart in
      // the colour planes, so every four bytes written a 16-byte line is filled (150 ns,
      // 37.5 ns a byte): the three planes' 127,680 bytes pass through the 8 KB cache once
      // per video plane.
      88,
      // bump_pixel, 82 clocks: four neighbour loads and two differences 6; per light the two
      // differences to it 2, two absolute values 6, two subtractions from 128 with their
      // clamp at zero 6, IMUL r16 of eight-bit factors 18 and the shift 2, 2 x 34; the two
      // values summed 1, the curve lookup and its interlock 2, the store 1; the loop 4.
      1240,
      // memory_byte, 28 ns (blocks beyond the cache): REP MOVSD, 16 bytes at a time. A line
      // fill (150 ns); the first double word's 3 clocks before its write is posted (45 ns);
      // the four double-word writes one after another on the bus (4 x 60 ns), while the
      // other three MOVSDs' 9 clocks run within them; the next line's fill waits for the
      // last write: 435 ns, 27.2 ns a byte; the REP's set-up and the memory's page changes
      // round it to 28. A clear or compare costs about the same.
      28,
      // 486 clocks with cache hits; a product costs 13 + the multiplier's significant bits,
      // 16-bit up to 26, 32-bit up to 42; a signed division (IDIV) of 32 bits 43, of 16 bits
      // 27, an unsigned one (DIV) 40 and 24.
      clocks_ns(16),   // drop_pixel: 3 word loads, threshold test, 2 differences biased by
                       // 128 into an index, lookup, store, step (12), a line fill of the
                       // field every 8 pixels and light table misses (4)
      clocks_ns(11),   // fade_component: 2 loads, 2 indexes, 2 lookups, add, store, loop 3
      clocks_ns(22),   // multable_entry: IMUL r16 of 8-bit values (16), shift 2, store, loop 3
      clocks_ns(29),   // rotation_product: IMUL r16 of 15-bit values (25), shift, add, store
      clocks_ns(4),    // multable_lookup: index from 2 bytes, lookup, add, store
      clocks_ns(8),    // lattice_collide_cell: load, class lookup, test and branch, loop
      clocks_ns(8),    // lattice_collide_choice: counter increment 3, choice and outcome
                       // lookups 3, store, taken branch
      clocks_ns(25),   // lattice_move_cell: 7 masked loads (14), 6 ORs, reflection lookup,
                       // store, pointer step and loop (3)
      clocks_ns(3),    // lattice_cell_shown: load, merge into a 32-bit write
      clocks_ns(60),   // fire_move_cell: per neighbour state load, mask from its bit, OR,
                       // heat load masked and added, count stepped (8, x6), own cell 3,
                       // heat table index and lookup 4, reflection 1, 2 stores, loop 3
      clocks_ns(31),   // heattab_entry: DIV r16 (24) of a sum made non-negative, clamp 4,
                       // store, loop
      clocks_ns(127),  // land_point: random step IMUL r32 (26), DIV r32 (40) of the unsigned
                       // random number for the offset, IDIV r32 (43) of the signed sum for
                       // the average, clamp, store, recursion share
      clocks_ns(38),   // voxel_sample: 2 steps and shifts, map wrap, height load, column and
                       // row table lookups, 2 clip tests, shade index and lookup, row stores
      clocks_ns(5),    // voxel_column_test: compare with the column's top, branch, step
      clocks_ns(3),    // voxel_top_drawn: the top and the pixel stored, the row address
      clocks_ns(4),    // column_fill_pixel: load, test, pick the carried colour, store
      clocks_ns(28),   // burn_quad: 4 dword loads, 4 masks, 4 shifts (8), 3 adds, the
                       // non-zero bytes found (6), subtract, store, loop
      clocks_ns(8),    // lens_pixel: offset load, add, picture byte (a miss now and then),
                       // tint load and OR, store, loop
      clocks_ns(360),  // dot_turned: 18 IMUL r32 of 8-bit multipliers (18 each), 6 shifts,
                       // 8 adds, row table, near test, offset and colour stored, loop
      clocks_ns(315),  // object_point_turned: 6 IMUL r32 by scale x sine (~30 each), 6 by
                       // a sine (18 each), 6 shifts (12), 8 adds, 3 loads, 3 stores, loop
      clocks_ns(24),   // face_bucketed: 3 indexes, 3 depths, 2 adds, shift, key, range
                       // test, bucket count test and increment, entry stored, loop
      clocks_ns(115),  // face_drawn: 3 vertices' 5 loads, mirror test, masks, stores (42),
                       // bucket walk 5, filler's row tests and vertex order (18), 9 edge
                       // step lookups (36), row address and start values (14)
      clocks_ns(50),   // ratio_divided: CDQ 3, IDIV r32 43, zero test, bias and mask
      clocks_ns(35),   // trian_row: 2 column shifts, width, 2 texel differences, 2 step
                       // lookups, span table jump (5), 6 edge adds, row step and test
      clocks_ns(6),    // trian_pixel: texel index 2, fetch, 2 adds, packing and store share
      clocks_ns(9),    // object_dot: 2 loads, row table, add, store, loop
      clocks_ns(8),    // rotator_pixel: offset load, address (AGI 1), byte read (a miss
                       // now and then, 3), store, loop
  };

  ns_t work_cost(Work kind) const { return work[static_cast<std::size_t>(kind)]; }
};

}  // namespace vpc
