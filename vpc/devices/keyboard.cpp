/*
 * Queues keys first in, first out: push appends up to kCapacity keys, while peek and pop take the
 * front and give nothing when empty.
 */
#include "vpc/devices/keyboard.h"

namespace vpc {

bool Keyboard::push(std::uint16_t key) {
  // A sixteenth key is refused, leaving the queue unchanged.
  if (keys_.size() >= kCapacity) return false;
  keys_.push_back(key);
  return true;
}

std::optional<std::uint16_t> Keyboard::peek() const {
  if (keys_.empty()) return std::nullopt;
  return keys_.front();
}

std::optional<std::uint16_t> Keyboard::pop() {
  if (keys_.empty()) return std::nullopt;
  const std::uint16_t k = keys_.front();
  keys_.pop_front();
  return k;
}

}  // namespace vpc
