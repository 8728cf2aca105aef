/*
 * Implements the C run-time file and console calls on the machine's DOS file layer and console.
 * Every entry first goes through call(), which charges one service call, and then forwards to
 * FileLayer or Machine::console. A stream comes from open_stream on the handle that open returns.
 * Every later file call checks is_stream before it uses f->handle.
 */
#include "vpc/services/stdio.h"

#include <cstdarg>
#include <cstring>
#include <limits>
#include <string>

#include "vpc/machine/machine.h"

namespace vpc::crt {

namespace {

// Every call is a platform call: it may let time pass and deliver interrupts.
Machine& call() {
  // Spending time here lets scheduled events and interrupts run before the call does its work.
  Machine& m = Machine::current();
  m.spend(m.costs.service_call);
  return m;
}

FileLayer& files(Machine& m) { return m.dos.files(); }

}  // namespace

FILE* fopen(const char* name, const char* mode) {
  Machine& m = call();
  // Only the exact mode "rb" is accepted, so "r" or "rb+" gives nullptr before the name is looked
  // up.
  if (!name || !mode || std::strcmp(mode, "rb") != 0) return nullptr;
  const FileLayer::Result res = files(m).open(name);
  if (!res.ok()) return nullptr;
  return files(m).open_stream(static_cast<std::uint16_t>(res.value));
}

int fclose(FILE* f) {
  Machine& m = call();
  return files(m).close_stream(f) ? 0 : EOF;
}

int fseek(FILE* f, long offset, int whence) {
  Machine& m = call();
  if (!files(m).is_stream(f)) return -1;
  // Maps SEEK_SET, SEEK_CUR and SEEK_END to DOS seek methods 0, 1 and 2; any other whence is
  // refused.
  const int method = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? 1 : whence == SEEK_END ? 2 : -1;
  if (method < 0) return -1;
  return files(m).seek(f->handle, offset, method).ok() ? 0 : -1;
}

long ftell(FILE* f) {
  Machine& m = call();
  if (!files(m).is_stream(f)) return -1;
  // A seek of 0 from the current position (method 1) moves nothing and returns the position.
  return static_cast<long>(files(m).seek(f->handle, 0, 1).value);
}

std::size_t fread(void* dst, std::size_t size, std::size_t count, FILE* f) {
  Machine& m = call();
  if (!files(m).is_stream(f) || size == 0 || count == 0 || !dst) return 0;
  // A request larger than the file system's positions can address reads what there is.
  const std::size_t want = count > std::numeric_limits<std::uint32_t>::max() / size
                               ? std::numeric_limits<std::uint32_t>::max()
                               : size * count;
  const FileLayer::Result res =
      files(m).read(f->handle, static_cast<std::uint8_t*>(dst), static_cast<std::uint32_t>(want));
  // The charge is for the bytes delivered, not the bytes asked for.
  m.spend(static_cast<ns_t>(res.value) * m.costs.file_byte);
  // A partly read item is not counted: with size 4 and 10 bytes read, the result is 2.
  return res.value / size;
}

int puts(const char* text) {
  Machine& m = call();
  std::string line = text ? text : "";
  line += '\n';
  m.console(1, line, true);
  return 0;
}

int printf(const char* format, ...) {
  Machine& m = call();
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // A null buffer only measures the length and consumes args, so the copy `again` is kept for the
  // second pass.
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  if (n < 0) {
    va_end(again);
    return n;
  }
  // The extra byte holds the terminator that vsnprintf writes; the resize below drops it.
  std::string text(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, again);
  va_end(again);
  text.resize(static_cast<std::size_t>(n));
  m.console(1, text, true);
  return n;
}

int getch() {
  Machine& m = call();
  return m.dos.console_key();
}

}  // namespace vpc::crt
