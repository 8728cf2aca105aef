// The BIOS keyboard buffer: keys (scan code << 8 | ASCII) from the window or a script.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>

namespace vpc {

class Keyboard {
 public:
  static constexpr std::size_t kCapacity = 15;  // the BIOS ring holds 15 keys
  // Adds a key; a full buffer drops it (the BIOS beeps).
  bool push(std::uint16_t key);
  std::optional<std::uint16_t> peek() const;
  std::optional<std::uint16_t> pop();
  void clear() { keys_.clear(); }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }
  // Set by a host that can give no more keys (a headless run past its last scripted key): a
  // program that then waits for a key would wait for ever.
  void set_no_more_keys(bool v) { no_more_keys_ = v; }
  bool no_more_keys() const { return no_more_keys_; }

 private:
  std::deque<std::uint16_t> keys_;
  bool no_more_keys_ = false;
};

}  // namespace vpc
