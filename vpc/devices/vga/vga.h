// The VGA: sequencer, CRT controller, graphics controller, attribute controller, DAC, input
// status, 256 KB of planar video memory behind the A0000h window, timing from the 25.175 MHz
// dot clock, and scan-out into an RGB frame at every start of vertical retrace.
#pragma once
#include <cstdint>
#include <vector>

#include "vpc/core/clock.h"
#include "vpc/devices/device.h"

namespace vpc {

// One scanned-out picture at the mode's logical size (320x200, 320x400 or 640x480), 8-bit RGB.
struct Frame {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3
  std::uint64_t number = 0;       // retrace count since power-on
  ns_t time = 0;                  // virtual time of the retrace start
};

// The host's view of the scan-out: asked at every retrace start whether it wants that frame.
class FrameSink {
 public:
  virtual ~FrameSink() = default;
  virtual bool wants(std::uint64_t number) = 0;
  virtual void frame(const Frame& f) = 0;
};

class Vga : public Device {
 public:
  void attach(Machine& m) override;
  void set_frame_sink(FrameSink* sink) { sink_ = sink; }

 private:
  Machine* m_ = nullptr;
  FrameSink* sink_ = nullptr;
};

}  // namespace vpc
