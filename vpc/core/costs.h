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
//     SHLD 3; CWD/CDQ 3; IMUL r16 13-26 and IMUL r32 13-42 clocks, ten plus the significant
//     bits of the multiplier (at least three), so about 20 for a coordinate of ten bits and
//     19 for one of nine; IDIV r16 27, IDIV r32 43 whatever the operands.
//   - 8 KB internal write-through cache, 16-byte lines, a 4-entry write buffer.
//   - a 33 MHz memory bus (two CPU clocks a bus clock): a line fill is a 2-1-1-1 burst, 5 bus
//     clocks for 16 bytes (150 ns, 9.4 ns a byte read); every write goes to the bus, 2 bus
//     clocks (60 ns) for up to 4 bytes, 15 ns a byte written as double words. A loop with
//     4 clocks or more between its stores runs at its clock count: the write buffer hides
//     them.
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
  bump_pixel,        // one pixel of the two-light relief
  memory_byte,       // one byte copied, cleared or compared in blocks beyond the cache
  count_
};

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
      // bump_pixel, 82 clocks: four neighbour loads and two differences 6; per light the two
      // differences to it 2, two absolute values 6, two subtractions from 128 with their
      // clamp at zero 6, IMUL r16 of eight-bit factors 18 and the shift 2, 2 x 34; the two
      // values summed 1, the curve lookup and its interlock 2, the store 1; the loop 4.
      1240,
      // memory_byte, 28 ns (blocks beyond the cache): REP MOVSD reads at the line-fill rate
      // (9.4 ns a byte) and writes through the bus (15 ns a byte), plus its own clocks
      // (3 a double word, 0.75 clocks a byte); a clear or compare costs about the same.
      28,
  };

  ns_t work_cost(Work kind) const { return work[static_cast<std::size_t>(kind)]; }
};

}  // namespace vpc
