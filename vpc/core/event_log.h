// The event log: one line per event, "<virtual ms with three decimals>\t<name>\t<field>...".
// Devices, services and programs add events; the host decides where the lines go.
#pragma once
#include <cstdio>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vpc/core/clock.h"

namespace vpc {

class EventLog {
 public:
  bool enabled() const { return enabled_; }
  void enable(bool on) { enabled_ = on; }
  void add(ns_t t, std::string_view name, std::span<const std::string> fields);
  void add(ns_t t, std::string_view name, std::initializer_list<std::string> fields = {}) {
    add(t, name, std::span<const std::string>(fields.begin(), fields.size()));
  }
  // Lines written so far (kept in memory; the host writes them out).
  const std::vector<std::string>& lines() const { return lines_; }
  std::vector<std::string> take();

  static std::string hex(unsigned v);
  static std::string dec(long long v) { return std::to_string(v); }
  // A text as one field: every control character (bytes below 0x20 and DEL) becomes a space,
  // so that a tab or line break in it (a file name's) never splits the line. The programs'
  // one-line messages write names so too.
  static std::string field(std::string_view text);

 private:
  bool enabled_ = false;
  std::vector<std::string> lines_;
};

}  // namespace vpc
