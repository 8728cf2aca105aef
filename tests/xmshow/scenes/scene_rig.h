// A machine for the scene tests: console text kept, the program's data (scene state included)
// as at start, the DOS blocks allocated, and views of the blocks and the screen.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"
#include "vpc/machine/vga_window.h"
#include "vpc/pc.h"
#include "xmshow/render/render_buffer.h"
#include "xmshow/show/dos_blocks.h"
#include "xmshow/show/entry.h"

namespace scene_test {

struct Rig {
  explicit Rig(vpc::MachineConfig cfg = {}) : m(cfg) {
    m.set_console([this](int handle, std::string_view text) { (handle == 1 ? out : err) += text; });
    xmshow::reset_program_data();
    xmshow::alloc_dos_blocks();
  }
  std::span<std::uint8_t> block(int k) { return vpc::mem(xmshow::block_selectors[k], 0, xmshow::kBlockBytes); }
  // The mode 13h screen, bytes 0 .. n-1 of video memory.
  std::vector<std::uint8_t> screen(std::uint32_t n = 64000) {
    std::vector<std::uint8_t> s(n);
    vpc::vga_read_block(s.data(), 0, n);
    return s;
  }
  std::uint64_t retraces() const { return m.vga.retrace_count(); }
  vpc::Machine m;
  std::string out, err;
};

// Calls `on` at the start of every vertical retrace while it lives; the frames are not wanted.
struct RetraceWatch : vpc::FrameSink {
  RetraceWatch(vpc::Machine& machine, std::function<void()> on) : m(machine), call(std::move(on)) {
    m.vga.set_frame_sink(this);
  }
  ~RetraceWatch() override { m.vga.set_frame_sink(nullptr); }
  bool wants(std::uint64_t) override {
    call();
    return false;
  }
  void frame(const vpc::Frame&) override {}
  vpc::Machine& m;
  std::function<void()> call;
};

}  // namespace scene_test
