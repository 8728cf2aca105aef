// What the period machine's slow operations cost in virtual time. Code between platform calls
// takes no time; these charges make loops that run "as fast as the machine allows" run at a
// period speed.
//
// The reference machine is a 66 MHz 486DX2-class PC (one clock is about 15 ns) with a local-bus
// VGA. The CPU work figures are for the code these shows run: fixed-point integer arithmetic,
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
  point_projected,   // a perspective division and the screen offset
  face_listed,       // a face's visibility test and its entry in a draw list
  sort_compare,      // one comparison (and the swap it may cause) of a sort
  pixel_drawn,       // one pixel of a rasteriser's inner loop (texel fetch and store)
  span_drawn,        // one span's set-up (edge steps, clipping, the loop entry)
  effect_pixel,      // one pixel of a per-pixel effect: table lookup, lighting, cell, voxel sample
  memory_byte,       // one byte copied, cleared or compared in ordinary memory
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
  ns_t vga_byte = 125;                  // one byte through the VGA window (8 MB/s ISA card)
  ns_t service_call = 10 * kNsPerUs;    // any BIOS, DOS or DPMI call (a mode set: bytes cleared)
  ns_t file_byte = 500;                 // one byte read from a file
  ns_t soundkit_call = 5 * kNsPerUs;    // one sound-kit operation

  // Counted CPU work, virtual ns per unit, indexed by Work.
  std::array<ns_t, static_cast<std::size_t>(Work::count_)> work = {
      1500,  // vertex_rotated: 9 IMULs (~13 clocks each) with shifts and adds, ~100 clocks
      1000,  // normal_rotated: the same matrix without translation, stored as words
      1200,  // point_projected: one 32-bit IDIV (~43 clocks) plus loads, adds and stores
      300,   // face_listed: a cross-product sign, a depth sum and a list store, ~20 clocks
      100,   // sort_compare: a load, compare and branch, a swap now and then, ~6 clocks
      90,    // pixel_drawn: texel fetch, store and two fixed-point steps, ~6 clocks
      600,   // span_drawn: edge stepping, clip tests and loop set-up, ~40 clocks
      100,   // effect_pixel: one or two lookups and a store, ~6-7 clocks
      8,     // memory_byte: REP MOVSD from cache, about 2 clocks per 4 bytes
      // 486 clocks with cache hits; a product costs 13 + the multiplier's significant bits,
      // 16-bit up to 26, 32-bit up to 42; a division of 32 bits 43, of 16 bits 27.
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
      clocks_ns(34),   // heattab_entry: DIV r16 (27), clamp 4, store, loop
      clocks_ns(130),  // land_point: random step IMUL r32 (26), DIV r32 (43) for the offset,
                       // IDIV r32 (43) for the average, clamp, store, recursion share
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
