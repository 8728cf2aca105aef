/*
 * Maps 8.3 DOS names onto host files in one directory and keeps a fixed table of read-only open
 * files indexed by DOS handle. open checks the name with dos_name, locates the host entry with
 * find_entry, takes the lowest free handle from kFirstFile upward, and records the descriptor, the
 * size and a position. read, seek and remaining work on that position, and reads use pread at
 * absolute offsets. Streams sit in a parallel array indexed by handle, closing a stream closes its
 * handle, and the destructor closes any host descriptors still open.
 */
#include "vpc/services/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <limits>

namespace vpc {

namespace fs = std::filesystem;

namespace {

// Characters a DOS file name may hold besides letters and digits.
bool dos_name_char(unsigned char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(c)) != std::string_view::npos;
}

// ASCII only, independent of the locale.
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The entry of `dir` whose name is `want` as a DOS name, resolved to a regular file that lies
// in `dir` itself. Several host names may match one DOS name on a case-sensitive file system;
// the smallest in byte order wins, so the choice does not depend on directory order.
std::optional<fs::path> find_entry(const std::string& dir, const std::string& want) {
  std::error_code ec;
  // The directory is made canonical so that resolved entries can be compared against it.
  const fs::path root = fs::canonical(dir, ec);
  if (ec) return std::nullopt;
  std::optional<std::string> best;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string host = it->path().filename().string();
    const auto n = dos_name(host);
    // For example, "data.dat" and "DATA.DAT" both match DATA.DAT, and "DATA.DAT" wins because it
    // sorts first by byte.
    if (n && *n == want && (!best || host < *best)) best = host;
  }
  if (ec || !best) return std::nullopt;
  const fs::path real = fs::canonical(root / *best, ec);
  // canonical follows links, so an entry whose target lies elsewhere has another parent and is
  // rejected.
  if (ec || real.parent_path() != root) return std::nullopt;
  if (!fs::is_regular_file(real, ec) || ec) return std::nullopt;
  return real;
}

}  // namespace

std::optional<std::string> dos_name(std::string_view name) {
  // Splits at the first dot, so in "a.b.c" the extension "b.c" holds a dot and fails the character
  // check.
  const std::size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view{} : name.substr(dot + 1);
  // ".." and ".x" fail here because their base is empty.
  if (base.empty() || base.size() > 8 || ext.size() > 3) return std::nullopt;
  for (std::string_view part : {base, ext})
    for (char c : part)
      if (!dos_name_char(static_cast<unsigned char>(c))) return std::nullopt;
  std::string out;
  for (char c : base) out += upper(c);
  if (!ext.empty()) {
    out += '.';
    for (char c : ext) out += upper(c);
  }
  return out;
}

FileLayer::~FileLayer() {
  for (File& f : files_)
    if (f.fd >= 0) ::close(f.fd);
}

FileLayer::File* FileLayer::file(std::uint16_t handle) {
  // Handles below kFirstFile belong to the devices and are never files here.
  if (handle < kFirstFile || handle >= kHandles || files_[handle].fd < 0) return nullptr;
  return &files_[handle];
}
const FileLayer::File* FileLayer::file(std::uint16_t handle) const {
  return const_cast<FileLayer*>(this)->file(handle);
}
bool FileLayer::is_open(std::uint16_t handle) const { return file(handle) != nullptr; }

FileLayer::Result FileLayer::open(std::string_view name) {
  const auto want = dos_name(name);
  if (!want) return {kDosFileNotFound};
  const auto path = find_entry(dir_, *want);
  if (!path) return {kDosFileNotFound};
  // Takes the lowest free handle.
  int slot = -1;
  for (int h = kFirstFile; h < kHandles; ++h)
    if (files_[h].fd < 0) {
      slot = h;
      break;
    }
  if (slot < 0) return {kDosTooManyOpenFiles};
  const int fd = ::open(path->c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {errno == ENOENT ? kDosFileNotFound : kDosAccessDenied};
  struct stat st {};
  // Checks again on the opened descriptor, since the entry can change between find_entry and open.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return {kDosFileNotFound};
  }
  // DOS positions are 32-bit; a larger file cannot be read through them.
  if (static_cast<std::uint64_t>(st.st_size) > std::numeric_limits<std::uint32_t>::max()) {
    ::close(fd);
    return {kDosAccessDenied};
  }
  // The size is fixed at open, so later growth on the host is not seen.
  files_[slot] = File{fd, static_cast<std::uint32_t>(st.st_size), 0};
  return {kDosOk, static_cast<std::uint32_t>(slot)};
}

std::uint16_t FileLayer::close(std::uint16_t handle) {
  File* f = file(handle);
  if (!f) return kDosInvalidHandle;
  ::close(f->fd);
  *f = File{};
  return kDosOk;
}

FileLayer::Result FileLayer::remaining(std::uint16_t handle) const {
  const File* f = file(handle);
  if (!f) return {kDosInvalidHandle};
  return {kDosOk, f->pos < f->size ? f->size - f->pos : 0};
}

FileLayer::Result FileLayer::read(std::uint16_t handle, std::uint8_t* dst, std::uint32_t n) {
  File* f = file(handle);
  if (!f) return {kDosInvalidHandle};
  // A position at or past the end yields 0 bytes.
  const std::uint32_t left = f->pos < f->size ? f->size - f->pos : 0;
  if (n > left) n = left;
  std::uint32_t done = 0;
  while (done < n) {
    const ssize_t got = ::pread(f->fd, dst + done, n - done, static_cast<off_t>(f->pos) + done);
    // An interrupted call is retried.
    if (got < 0 && errno == EINTR) continue;
    // Bytes already read in this call are not counted and the position stays where it was.
    if (got < 0) return {kDosAccessDenied};
    if (got == 0) break;  // the file shrank on the host since it was opened
    done += static_cast<std::uint32_t>(got);
  }
  f->pos += done;
  return {kDosOk, done};
}

FileLayer::Result FileLayer::seek(std::uint16_t handle, std::int64_t offset, int method) {
  File* f = file(handle);
  if (!f) return {kDosInvalidHandle};
  std::int64_t from = 0;
  switch (method) {
    case 0: from = 0; break;
    case 1: from = f->pos; break;
    case 2: from = f->size; break;
    default: return {kDosInvalidFunction};
  }
  // The range check comes before the sum, which could overflow for offsets near the int64 limits.
  constexpr std::int64_t kLast = std::numeric_limits<std::uint32_t>::max();
  // For example, at position 100 with method 1, offset -100 gives position 0 and -101 is a seek
  // error.
  if (offset < -from || offset > kLast - from) return {kDosSeekError};
  f->pos = static_cast<std::uint32_t>(from + offset);
  return {kDosOk, f->pos};
}

Stream* FileLayer::open_stream(std::uint16_t handle) {
  if (!is_open(handle)) return nullptr;
  // The slot is indexed by handle, so opening a handle again reuses the same stream.
  Stream& s = streams_[handle];
  s = Stream{handle, true};
  return &s;
}

bool FileLayer::is_stream(const Stream* s) const {
  if (!s) return false;
  // Only pointers into the own array count, and only while their stream is in use.
  for (const Stream& own : streams_)
    if (&own == s) return own.in_use;
  return false;
}

bool FileLayer::close_stream(Stream* s) {
  if (!is_stream(s)) return false;
  // The stream is cleared even when closing the handle fails.
  const bool ok = close(s->handle) == kDosOk;
  *s = Stream{};
  return ok;
}

}  // namespace vpc
