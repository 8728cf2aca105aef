// The files a run will write, checked before any of them is opened: no two outputs may be one
// file, and no output may lie in the data directory, whose files are the program's inputs.
//
// Two outputs are one file when both exist and have the same device and inode (a link, a
// relative and an absolute name, `./x` and `x`), or when neither exists and they are the same
// name in one directory (found by device and inode, so that another mount of it counts; by
// their paths, with every link resolved, where the directory does not exist yet either).
// --frames DIR writes DIR/frames.tsv, DIR/frame_*.png and their temporary names: a --wav or
// --log file that bears one of those names in DIR (frame_file_refusal()), that is the index
// under another name (a hard link), that is DIR itself or that DIR would be created inside is
// refused too (the frames of an earlier run need no check: a frame is written as a new file
// that replaces its name). The null device is the one file several outputs may share; any other
// device, fifo or pipe (a terminal, /dev/stdout) given twice would mix the outputs there.
//
// The data directory is the program's drive: an output that is the directory, lies anywhere
// in it (a new file there can hide a file of the program under its DOS name) or is one of its
// files under another name (a hard link) is refused.
#pragma once
#include <string>
#include <string_view>

#include "vpc/host/options.h"

namespace vpc::host {

// "" when the outputs of `opts` may be opened, else a one-line message naming the options and
// files at fault. `data_dir` is the program's data directory ("" for a program that reads none).
std::string check_output_paths(const HostOptions& opts, const std::string& data_dir);

// The file that the output named `given` on the command line opens: `-` is the standard output,
// reached as /dev/stdout, so that it is that name in every rule of the outputs (its own file,
// one file with /dev/stdout, the program's text kept off it); any other name is itself (`./-`
// is a file named `-`). A refusal of the command line names the output as given (option_label()),
// a failed write by the file it writes: `--wav -` that cannot be written is "cannot write
// /dev/stdout".
std::string output_file_name(const std::string& given);

// How messages name an option and its value as the command line gave them: "--wav 'a.wav'".
std::string option_label(std::string_view option, const std::string& value);

// Why the run is refused when the output `output` of the option `option` (--wav or --log) bears
// one of the frame directory's own names (frame_names.h) there, however its path reaches the
// directory: "--wav 'lnk/frame_000000.png' is a file of the frame directory of --frames 'fr'".
// The one wording of that refusal, whether the check of the command line finds it or the
// outputs' opening does (a frame directory the run makes).
std::string frame_file_refusal(std::string_view option, const std::string& output, const std::string& frames_dir);

}  // namespace vpc::host
