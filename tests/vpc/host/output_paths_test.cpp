// The outputs of a run checked against each other and against the data directory before any
// is opened: one file under two names (links, relative and absolute paths, `./x`, names that
// do not exist yet), the files a frame directory holds, and the program's input files.
#include "vpc/host/output_paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/vpc/host/test_files.h"

namespace {

namespace fs = std::filesystem;

// A scratch tree, entered as the working directory:
//   data/quendral.xm, data/other.dat   the program's files; datalink -> data
//   music_hard (a hard link to data/quendral.xm), music_sym -> data/quendral.xm
//   a.wav, a_link -> a.wav, a_hard (a hard link to a.wav), dangling -> new.wav (not there)
//   fr/frames.tsv, fr/frame_000000.png  a frame directory of an earlier run; frlink -> fr;
//       frame_hard (a hard link to fr/frame_000000.png); index_sym -> fr/frames.tsv,
//       index_hard (a hard link to fr/frames.tsv)
//   fr2/frame_000007.png -> ../a.wav, fr2/frame_000000.png (a hard link to data/other.dat)
//   (the frames need no check of their own: each is written as a new file)
//   sneaky/frames.tsv -> ../data/quendral.xm; sub/; fifo
class OutputPaths : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = vpc::host::testing::temp_dir("output_paths");
    old_ = fs::current_path();
    fs::current_path(root_);
    for (const char* d : {"data", "fr", "fr2", "sneaky", "sub"}) fs::create_directory(d);
    for (const char* f : {"data/quendral.xm", "data/other.dat", "a.wav", "fr/frames.tsv", "fr/frame_000000.png"})
      std::ofstream(f) << "x";
    fs::create_directory_symlink("data", "datalink");
    fs::create_directory_symlink("fr", "frlink");
    fs::create_hard_link("data/quendral.xm", "music_hard");
    fs::create_symlink("data/quendral.xm", "music_sym");
    fs::create_symlink("a.wav", "a_link");
    fs::create_hard_link("a.wav", "a_hard");
    fs::create_symlink("new.wav", "dangling");
    fs::create_symlink("../data/quendral.xm", "sneaky/frames.tsv");
    fs::create_hard_link("fr/frame_000000.png", "frame_hard");
    fs::create_symlink("fr/frames.tsv", "index_sym");
    fs::create_hard_link("fr/frames.tsv", "index_hard");
    fs::create_symlink("../a.wav", "fr2/frame_000007.png");
    fs::create_hard_link("data/other.dat", "fr2/frame_000000.png");
    ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  }
  void TearDown() override { fs::current_path(old_); }

  fs::path root_, old_;
};

TEST_F(OutputPaths, CollidingOutputsAndOutputsOverInputsAreRefused) {
  const std::string abs_wav = (fs::current_path() / "a.wav").string();
  const struct {
    const char* wav;
    const char* log;
    const char* frames;
    const char* refused;  // a part of the message, or "" where the outputs are fine
    const char* data = "data";
  } cases[] = {
      // Outputs that are fine: apart, beside the frames in their directory, on the null device.
      {"a.wav", "b.log", "", ""},
      {"a.wav", "", "fr", ""},
      {"fr/sound.wav", "fr/run.log", "fr", ""},
      {"new/x.wav", "new/x.log", "new", ""},
      {"sub/frame_000000.png", "", "fr", ""},
      {"/dev/null", "/dev/null", "", ""},
      {"-", "./-", "", ""},  // the standard output, and a file named -
      {"a.wav", "", "", "", ""},  // a program without a data directory
      // One file under two names.
      {"a.wav", "a.wav", "", "--wav 'a.wav' and --log 'a.wav' are one file"},
      {"a.wav", "./a.wav", "", "are one file"},
      {abs_wav.c_str(), "a.wav", "", "are one file"},
      {"a.wav", "a_link", "", "are one file"},
      {"a_hard", "a.wav", "", "are one file"},
      {"new.wav", "./new.wav", "", "are one file"},
      {"new.wav", "sub/../new.wav", "", "are one file"},
      {"dangling", "new.wav", "", "are one file"},
      {"fifo", "./fifo", "", "are one file"},
      // A name of the frame directory's own there (its index, a frame, a frame's temporary
      // name), reached by any way; the index under another name; the directory itself.
      {"", "fr/frames.tsv", "fr", "--log 'fr/frames.tsv' is a file of the frame directory of --frames 'fr'"},
      {"x.wav", "new/frames.tsv", "new", "--log 'new/frames.tsv' is a file of the frame directory of --frames 'new'"},
      {"index_sym", "", "fr", "--wav 'index_sym' is a file of the frame directory of --frames 'fr'"},
      {"index_hard", "", "fr", "--wav 'index_hard' and 'fr/frames.tsv' of --frames 'fr' are one file"},
      {"frlink/frame_000000.png", "", "fr",
       "--wav 'frlink/frame_000000.png' is a file of the frame directory of --frames 'fr'"},
      // Frames of an earlier run that are other files under other names: a frame is written as a
      // new file that takes its name, so none of them is written through.
      {"frame_hard", "", "fr", ""},
      {"", "a.wav", "fr2", ""},
      {"", "", "fr2", ""},
      {"fr/frame_000099.png", "", "frlink",
       "--wav 'fr/frame_000099.png' is a file of the frame directory of --frames 'frlink'"},
      {"new/frame_000000.png", "", "./new/", "is a file of the frame directory of --frames './new/'"},
      {"", "fr/.frame_000004.png.part", "fr", "--log 'fr/.frame_000004.png.part' is a file of the frame directory of"},
      {"fr/.frame_000004.png", "fr/frame_000004.png.part", "fr", ""},
      {"fr", "", "fr", "--wav 'fr' is the frame directory of --frames 'fr'"},
      {"", "out", "out/f", "--log 'out' would hold the frame directory of --frames 'out/f'"},
      // The data directory, its files under other names, new files in it.
      {"data/quendral.xm", "", "", "--wav 'data/quendral.xm' is the program's input file 'data/quendral.xm'"},
      {"datalink/quendral.xm", "", "", "is the program's input file 'data/quendral.xm'"},
      {"music_sym", "", "", "--wav 'music_sym' is the program's input file 'data/quendral.xm'"},
      {"music_hard", "", "", "--wav 'music_hard' is the program's input file"},
      {"", "data/new.log", "", "--log 'data/new.log' lies in the data directory 'data'"},
      {"datalink/new.wav", "", "", "lies in the data directory"},
      {"data", "", "", "--wav 'data' is the data directory"},
      {"", "", "./datalink", "--frames './datalink' is the data directory"},
      {"", "", "datalink/f", "lies in the data directory"},
      {"", "", "sneaky", "'sneaky/frames.tsv' of --frames 'sneaky' is the program's input file 'data/quendral.xm'"},
      {"data/quendral.xm", "", "", "is the program's input file 'datalink/quendral.xm'", "datalink"},
      {"datalink/x.wav", "", "", "lies in the data directory", "./data/"},
  };
  for (const auto& c : cases) {
    vpc::host::HostOptions o;
    o.wav_path = c.wav;
    o.log_path = c.log;
    o.frames_dir = c.frames;
    const std::string msg = vpc::host::check_output_paths(o, c.data);
    SCOPED_TRACE(std::string("--wav '") + c.wav + "' --log '" + c.log + "' --frames '" + c.frames + "' data '" +
                 c.data + "'");
    if (*c.refused == '\0') {
      EXPECT_EQ(msg, "");
    } else {
      EXPECT_NE(msg.find(c.refused), std::string::npos) << msg;
      EXPECT_EQ(msg.find('\n'), std::string::npos) << msg;
    }
  }
  // The check only looks: nothing was created.
  EXPECT_FALSE(fs::exists("new"));
  EXPECT_FALSE(fs::exists("new.wav"));
  EXPECT_FALSE(fs::exists("out"));
}

}  // namespace

namespace {

// Another mount of a directory (a bind mount) is the same directory: a name that does not exist
// yet is the same file under both mounts. Checked in a child with a mount namespace of its own,
// so that the mount never outlives the test; skipped where the system allows no such mount.
TEST(OutputPathsMounts, ANewNameUnderAnotherMountOfItsDirectoryIsTheSameFile) {
  const fs::path root = vpc::host::testing::temp_dir("output_paths_mount");
  fs::create_directories(root / "F");
  fs::create_directories(root / "B");
  const int status = vpc::host::testing::with_bind_mount(root / "F", root / "B", [&root] {
    vpc::host::HostOptions o;
    o.frames_dir = (root / "F").string();
    o.wav_path = (root / "B/frames.tsv").string();
    const std::string index = vpc::host::check_output_paths(o, "");
    o.wav_path = (root / "B/frame_000003.png").string();
    const std::string frame = vpc::host::check_output_paths(o, "");
    o.wav_path = (root / "B/sound.wav").string();
    const std::string beside = vpc::host::check_output_paths(o, "");
    const std::string refused = " is a file of the frame directory of --frames '" + (root / "F").string() + "'";
    return index.ends_with(refused) && frame.ends_with(refused) &&
                   beside.empty()
               ? 0
               : 1;
  });
  if (status == vpc::host::testing::kNoBindMount) GTEST_SKIP() << "no bind mount in a mount namespace of its own here";
  EXPECT_EQ(status, 0) << "a name under the other mount was not found to be the frame directory's";
}

}  // namespace
