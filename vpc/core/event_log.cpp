/*
 * Builds each event into one tab-separated line stamped with virtual time, and buffers it only
 * while logging is enabled. take hands the buffered lines to the caller and leaves the log empty.
 */
#include "vpc/core/event_log.h"

namespace vpc {

namespace {
std::string stamp(ns_t t) {
  char buf[48];
  // t is in nanoseconds: 1234567890 ns gives 1234567 us, printed as 1234.567.
  const long long us = static_cast<long long>(t / 1000);
  std::snprintf(buf, sizeof buf, "%lld.%03lld", us / 1000, us % 1000);
  return buf;
}
}  // namespace

void EventLog::add(ns_t t, std::string_view name, std::span<const std::string> fields) {
  if (!enabled_) return;
  std::string line = stamp(t);
  line += '\t';
  line += name;
  for (const std::string& f : fields) {
    line += '\t';
    line += f;
  }
  lines_.push_back(std::move(line));
}

std::vector<std::string> EventLog::take() {
  std::vector<std::string> out;
  out.swap(lines_);
  return out;
}

std::string EventLog::field(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return s;
}

std::string EventLog::hex(unsigned v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%X", v);
  return buf;
}

}  // namespace vpc
