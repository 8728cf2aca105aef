/*
 * Builds and recognizes the names of a frame directory's files: the zero-padded frame names, the
 * dotted .part temporary names, and the test that a name belongs to the directory.
 */
#include "vpc/host/frame_names.h"

#include <cstdio>

namespace vpc::host {

namespace {
constexpr std::string_view kTemporaryPrefix = ".";
constexpr std::string_view kTemporarySuffix = ".part";
}  // namespace

std::string frame_file_name(std::uint64_t number) {
  char name[40];
  // %06llu pads to six digits, and larger numbers simply take more; 40 bytes hold the 20 digits of
  // any uint64_t plus the fixed text.
  std::snprintf(name, sizeof name, "frame_%06llu.png", static_cast<unsigned long long>(number));
  return name;
}

std::string temporary_frame_name(const std::string& frame_name) {
  return std::string(kTemporaryPrefix) + frame_name + std::string(kTemporarySuffix);
}

bool is_frame_name(std::string_view name) {
  // More than 10 characters means at least one between "frame_" (6) and ".png" (4), so
  // "frame_.png" itself is refused.
  return name.size() > 10 && name.starts_with("frame_") && name.ends_with(".png");
}

bool is_temporary_frame_name(std::string_view name) {
  if (name.size() < kTemporaryPrefix.size() + kTemporarySuffix.size() || !name.starts_with(kTemporaryPrefix) ||
      !name.ends_with(kTemporarySuffix))
    return false;
  name.remove_prefix(kTemporaryPrefix.size());
  name.remove_suffix(kTemporarySuffix.size());
  return is_frame_name(name);
}

bool is_frame_directory_name(std::string_view name) {
  return name == kFrameIndexName || is_frame_name(name) || is_temporary_frame_name(name);
}

}  // namespace vpc::host
