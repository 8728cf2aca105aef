#include "vpc/host/progress.h"

#include <unistd.h>

#include <chrono>
#include <utility>

#include "vpc/host/standard_streams.h"

namespace vpc::host {

namespace {
ns_t steady_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

Progress::Progress(Terminal terminal, ns_t limit, std::function<ns_t()> wall)
    : out_(std::move(terminal)), limit_(limit), wall_(wall ? std::move(wall) : steady_now) {}

Progress::Terminal Progress::stderr_terminal() {
  if (::isatty(STDERR_FILENO) != 1) return {};
  return [](std::string_view text) { write_standard(STDERR_FILENO, text); };
}

std::string Progress::text(ns_t done, ns_t limit) {
  char buf[96];
  const double s = static_cast<double>(done) / kNsPerSecond;
  if (limit > 0)
    std::snprintf(buf, sizeof buf, "virtual time %.1f s of %.1f s", s, static_cast<double>(limit) / kNsPerSecond);
  else
    std::snprintf(buf, sizeof buf, "virtual time %.1f s", s);
  return buf;
}

void Progress::update(Machine& m) {
  if (!out_ || ++slices_ % kSlicesPerLook != 0) return;
  const ns_t now = wall_();
  if (!m_) {
    watch_console(m);
    next_draw_ = now + kInterval;
    return;
  }
  if (now < next_draw_) return;
  next_draw_ = now + kInterval;
  // A line of the program's own left unfinished on the terminal stays as it is.
  if (at_line_start_) draw(text(m.now(), limit_));
}

// The program's console text clears the line before it is written, and the line is drawn only
// between whole lines of that text.
void Progress::watch_console(Machine& m) {
  m_ = &m;
  console_ = m.console_sink();
  stdout_shown_ = ::isatty(STDOUT_FILENO);
  m.set_console([this](int handle, std::string_view text) {
    clear();
    if (console_) console_(handle, text);
    if (!text.empty() && (handle == 2 || stdout_shown_)) at_line_start_ = text.back() == '\n';
  });
}

void Progress::draw(const std::string& line) {
  // Spaces cover what is left of a longer line before; no terminal control codes are needed.
  std::string s = "\r" + line;
  if (shown_ > line.size()) s.append(shown_ - line.size(), ' ');
  out_(s);
  shown_ = line.size();
}

void Progress::clear() {
  if (shown_ == 0) return;
  std::string s = "\r";
  s.append(shown_, ' ');
  s += '\r';
  out_(s);
  shown_ = 0;
}

void Progress::finish() {
  if (!m_) return;
  clear();
  m_->set_console(std::move(console_));
  m_ = nullptr;
}

}  // namespace vpc::host
