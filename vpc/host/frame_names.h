// The names a run gives the files of its frame directory: the index frames.tsv, one
// frame_NNNNNN.png per frame written (NNNNNN: the retrace number), and the temporary name
// .frame_NNNNNN.png.part that each frame is written under before it takes its own. Another
// output named like any of these in a frame directory would be replaced or mixed up with the
// frames, so these names are the frame directory's alone.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace vpc::host {

inline constexpr std::string_view kFrameIndexName = "frames.tsv";

// "frame_000123.png" for frame 123.
std::string frame_file_name(std::uint64_t number);
// ".frame_000123.png.part" for "frame_000123.png".
std::string temporary_frame_name(const std::string& frame_name);
// True for a name like frame_*.png.
bool is_frame_name(std::string_view name);
// True for a name like .frame_*.png.part.
bool is_temporary_frame_name(std::string_view name);
// True for any name of a frame directory's own: the index, a frame or a frame's temporary name.
bool is_frame_directory_name(std::string_view name);

}  // namespace vpc::host
