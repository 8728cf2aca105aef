// A device of the virtual PC: it claims its ports and schedules its events when attached.
#pragma once

namespace vpc {

class Machine;

class Device {
 public:
  virtual ~Device() = default;
  virtual void attach(Machine& m) = 0;
};

}  // namespace vpc
