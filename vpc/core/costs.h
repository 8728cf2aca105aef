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
  count_
};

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
  };

  ns_t work_cost(Work kind) const { return work[static_cast<std::size_t>(kind)]; }
};

}  // namespace vpc
