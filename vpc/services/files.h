// The DOS file layer: read-only files of one data directory, named by case-insensitive 8.3
// names, behind DOS handles. INT 21h and the C stdio calls share it, so both see the same
// handles and the same limit of open files.
//
// A name resolves only to a regular file directly inside the data directory: a separator
// ('/', '\\', ':'), "." or "..", an absolute path, a name longer than 8.3, a character DOS does
// not allow in names, a link leading out of the directory, or a name with no matching entry is
// "file not found".
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vpc {

// DOS error codes (AX with carry set).
enum DosError : std::uint16_t {
  kDosOk = 0,
  kDosInvalidFunction = 1,
  kDosFileNotFound = 2,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosNotEnoughMemory = 8,
  kDosInvalidBlock = 9,
  kDosSeekError = 25,
};

// The upper-case form of a valid 8.3 name ("dane.dat" -> "DANE.DAT", "ABC." -> "ABC"), or
// nothing when the text is not one.
std::optional<std::string> dos_name(std::string_view name);

// A C stdio stream: a DOS handle of the file layer and its end-of-file state.
struct Stream {
  std::uint16_t handle = 0;
  bool in_use = false;
};

class FileLayer {
 public:
  static constexpr int kHandles = 20;     // DOS's default FILES=20: handles 0-19
  static constexpr int kFirstFile = 5;    // 0-4 are stdin, stdout, stderr, stdaux, stdprn

  // A result: an error code, or a value.
  struct Result {
    std::uint16_t error = kDosOk;
    std::uint32_t value = 0;
    bool ok() const { return error == kDosOk; }
  };

  FileLayer() = default;
  ~FileLayer();
  FileLayer(const FileLayer&) = delete;
  FileLayer& operator=(const FileLayer&) = delete;

  void set_directory(std::string dir) { dir_ = std::move(dir); }
  const std::string& directory() const { return dir_; }

  // Opens a file for reading; the value is its handle.
  Result open(std::string_view name);
  std::uint16_t close(std::uint16_t handle);
  bool is_open(std::uint16_t handle) const;
  // Bytes from the position to the end of the file (0 at or past the end).
  Result remaining(std::uint16_t handle) const;
  // Reads up to `n` bytes at the position into `dst` and advances; the value is the count read,
  // which is short only at the end of the file.
  Result read(std::uint16_t handle, std::uint8_t* dst, std::uint32_t n);
  // Moves the position: method 0 from the start, 1 from the position, 2 from the end. A
  // position past the end is allowed (reads there deliver nothing); before the start is a seek
  // error. The value is the new position.
  Result seek(std::uint16_t handle, std::int64_t offset, int method);

  // The C stdio streams, one per handle at most.
  Stream* open_stream(std::uint16_t handle);
  bool close_stream(Stream* s);
  bool is_stream(const Stream* s) const;

 private:
  struct File {
    int fd = -1;
    std::uint32_t size = 0;
    std::uint32_t pos = 0;
  };
  File* file(std::uint16_t handle);
  const File* file(std::uint16_t handle) const;

  std::string dir_ = ".";
  std::array<File, kHandles> files_{};
  std::array<Stream, kHandles> streams_{};
};

}  // namespace vpc
