// What a run does to the files that stand where its outputs go: a run refused because one
// output cannot be opened leaves every file that was there byte for byte and takes away what it
// made; names planted in the frame directory (links to other files, hard links, a fifo) are
// replaced by the frames, never written through; a second run onto an output of a run still
// going is refused before it changes anything; and a disk that fills up leaves a frame index of
// whole lines that lists exactly the frames on disk.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/vpc/host/test_files.h"
#include "tests/vpc/host/run_files.h"
#include "vpc/core/fault.h"
#include "vpc/host/headless.h"

namespace vpc::host {
namespace {

namespace fs = std::filesystem;

using testing::expect_exact_wav;
using testing::expect_index_lists_the_frames_on_disk;
using testing::kIndexHeader;
using testing::listed_frames;
using testing::slurp;
using testing::temp_dir;
using testing::tree;

const std::string kXmshow = std::string(SHOWS_BINARY_DIR) + "/xmshow";

std::string q(const fs::path& p) { return "'" + p.string() + "'"; }

// Runs xmshow headless in `dir` with the arguments (a shell fragment); its standard error goes
// to dir/../err. Returns the exit status, or -1 when it ended by a signal.
int run_xmshow(const fs::path& dir, const std::string& args) {
  return testing::run_in(dir, "xmshow", "--headless " + args, ">/dev/null 2>../err </dev/null");
}

// A run refused because one of its outputs cannot be opened, after a run that wrote to the
// same names: every file that was there is as it was, and what the refused run made is gone.
TEST(OutputClaims, ARefusedRunLeavesEveryFileAsItWas) {
  const fs::path dir = temp_dir("claims_refused");
  ASSERT_EQ(run_xmshow(dir, "--seconds 1 --frames F --wav a.wav --log a.log"), 0) << slurp(dir / "../err");
  ASSERT_GT(listed_frames(dir / "F").size(), 10u);
  const auto before = tree(dir);
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--frames F --wav a.wav --log nope/x.log", "cannot create nope/x.log"},
      {"--frames F --wav nope/x.wav --log a.log", "cannot create nope/x.wav"},
      {"--frames F/frames.tsv/G --wav a.wav --log a.log", "cannot create the frame directory F/frames.tsv/G"},
      {"--frames out/run1 --wav new.wav --log nope/x.log", "cannot create nope/x.log"},
      {"--frames out/run1 --log new.log --wav nope/x.wav", "cannot create nope/x.wav"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_xmshow(dir, std::string("--seconds 1 ") + c.args), 2);
    const std::string err = slurp(dir / "../err");
    EXPECT_EQ(err.rfind(std::string("xmshow: ") + c.message, 0), 0u) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_TRUE(tree(dir) == before) << "the refused run changed the files";
  }
}

// Names planted in the frame directory before the run, each standing for another file: a link
// to the run's own WAV (not there yet) or log, a link into another directory, a link to the
// index and a hard link of it, two frames that are one file, a fifo. Each frame is written as a
// file of its own in their place; the run's files are those of the same run into an empty
// directory, byte for byte, and nothing appears anywhere else.
TEST(OutputClaims, NamesPlantedAmongTheFramesAreReplacedNotWrittenThrough) {
  const fs::path dir = temp_dir("claims_planted");
  ASSERT_EQ(run_xmshow(dir, "--seconds 1 --frames R --wav r.wav --log r.log"), 0) << slurp(dir / "../err");
  const std::vector<std::string> frames = listed_frames(dir / "R");
  ASSERT_GT(frames.size(), 40u);
  const auto frame = [&](int i) { return dir / "F" / frames[static_cast<std::size_t>(i) * 5]; };

  fs::create_directories(dir / "F");
  fs::create_directories(dir / "elsewhere");
  std::ofstream(dir / "F/frames.tsv") << kIndexHeader << "an index of an earlier run\n";
  fs::create_symlink("../a.wav", frame(0));
  fs::create_symlink("../a.log", frame(1));
  fs::create_symlink("../elsewhere/new.png", frame(2));
  fs::create_symlink("frames.tsv", frame(3));
  fs::create_hard_link(dir / "F/frames.tsv", frame(4));
  std::ofstream(frame(5)) << "one file under two frame names";
  fs::create_hard_link(frame(5), frame(6));
  ASSERT_EQ(mkfifo(frame(7).c_str(), 0644), 0);

  ASSERT_EQ(run_xmshow(dir, "--seconds 1 --frames F --wav a.wav --log a.log"), 0) << slurp(dir / "../err");
  EXPECT_TRUE(slurp(dir / "a.wav") == slurp(dir / "r.wav"));
  EXPECT_EQ(slurp(dir / "a.log"), slurp(dir / "r.log"));
  EXPECT_EQ(slurp(dir / "F/frames.tsv"), slurp(dir / "R/frames.tsv"));
  for (const std::string& name : frames) {
    SCOPED_TRACE(name);
    struct stat st {};
    ASSERT_EQ(lstat((dir / "F" / name).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_TRUE(slurp(dir / "F" / name) == slurp(dir / "R" / name));
  }
  EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));
  expect_index_lists_the_frames_on_disk(dir / "F");
}

// A run still going holds its outputs: a second run naming any of them (with new outputs
// beside it, which it would otherwise create) is refused in one line before it changes
// anything, and the first run ends with its files whole.
TEST(OutputClaims, ASecondRunOntoTheOutputsOfARunStillGoingIsRefused) {
  const fs::path dir = temp_dir("claims_locked");
  const pid_t first = fork();
  ASSERT_GE(first, 0);
  if (first == 0) {
    for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
    if (chdir(dir.c_str()) != 0) _exit(127);
    execl(kXmshow.c_str(), kXmshow.c_str(), "--headless", "--seconds", "100000", "--frames", "F", "--wav", "a.wav",
          "--log", "a.log", static_cast<char*>(nullptr));
    _exit(127);
  }
  // The first run has begun once its WAV holds more than its header.
  for (int i = 0; i < 2000 && !(fs::exists(dir / "a.wav") && fs::file_size(dir / "a.wav") > 44); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--wav a.wav", "xmshow: a.wav is in use by another process\n"},
      {"--wav b.wav --log a.log", "xmshow: a.log is in use by another process\n"},
      {"--frames F --wav b.wav --log b.log", "xmshow: the frame directory F is in use by another process\n"},
      {"--frames G --log b.log --wav ./a.wav", "xmshow: ./a.wav is in use by another process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_xmshow(dir, std::string("--seconds 1 ") + c.args), 2);
    EXPECT_EQ(slurp(dir / "../err"), c.message);
    for (const char* made : {"b.wav", "b.log", "G"}) EXPECT_FALSE(fs::exists(dir / made)) << made;
  }
  kill(first, SIGTERM);
  int raw = 0;
  ASSERT_EQ(waitpid(first, &raw, 0), first);
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
  expect_exact_wav(slurp(dir / "a.wav"));
  EXPECT_TRUE(slurp(dir / "a.log").ends_with("\texit\t143\n"));
  expect_index_lists_the_frames_on_disk(dir / "F");
}

// A disk that fills up, at any point of the run: the run ends with status 2, the WAV's header
// states what reached the disk, and the frame index ends with a whole line and lists exactly
// the frames on disk, whichever write (a frame, the index, the WAV, the log) met the full disk.
// Each run gets a small file system of its own (tmpfs, in a mount namespace of its own); the
// test is skipped where the system allows none.
TEST(OutputClaims, AFullDiskLeavesAnIndexOfWholeLinesListingTheFramesOnDisk) {
  const fs::path dir = temp_dir("claims_full");
  for (int kb = 1300; kb <= 1800; kb += 100) {
    SCOPED_TRACE(std::to_string(kb) + " KB");
    const fs::path out = dir / std::to_string(kb);
    fs::create_directories(out / "disk");
    // The program runs on the small disk; its files are copied out before the namespace ends.
    const std::string script = "mount -t tmpfs -o size=" + std::to_string(kb) + "k tmpfs disk || exit 77; " + q(kXmshow) +
                               " --headless --seconds 30 --frames disk/F --wav disk/a.wav --log disk/a.log "
                               ">/dev/null 2>err </dev/null; echo $? >status; cp -a disk/. copy/";
    const std::string cmd = "cd " + q(out) + " && unshare -m sh -c " + q(script) + " >/dev/null 2>&1";
    const int raw = std::system(cmd.c_str());
    if (WIFEXITED(raw) && WEXITSTATUS(raw) == 77) GTEST_SKIP() << "no tmpfs in a mount namespace of its own here";
    ASSERT_TRUE(fs::exists(out / "copy/F")) << "the run left no frame directory";
    EXPECT_EQ(slurp(out / "status"), "2\n") << slurp(out / "err");
    EXPECT_NE(slurp(out / "err").find("No space left on device"), std::string::npos) << slurp(out / "err");
    expect_exact_wav(slurp(out / "copy/a.wav"));
    expect_index_lists_the_frames_on_disk(out / "copy/F");
    const std::string log = slurp(out / "copy/a.log");
    EXPECT_TRUE(log.empty() || log.back() == '\n') << "the log ends in the middle of a line";
  }
}

// Two outputs that turn out to be one file once opened (whatever the checks of their names
// before said: a file swapped in since, say) are refused before a byte is written; the null
// device alone may take several.
TEST(OutputClaims, OutputsFoundToBeOneFileWhenOpenedAreRefused) {
  const fs::path dir = temp_dir("claims_one_file");
  std::ofstream(dir / "a.wav") << "kept";
  fs::create_symlink("a.wav", dir / "link");
  HostOptions o;
  o.wav_path = (dir / "a.wav").string();
  o.log_path = (dir / "link").string();
  {
    HeadlessHost host(o);
    const std::string err = host.open_outputs();
    EXPECT_EQ(err, o.wav_path + " and " + o.log_path + " are one file");
  }
  EXPECT_EQ(slurp(dir / "a.wav"), "kept");
  o.wav_path = o.log_path = "/dev/null";
  HeadlessHost host(o);
  EXPECT_EQ(host.open_outputs(), "");
}

// The index itself at the limit of what may be written (a file size limit it reaches before any
// frame does, the frames being tiny): the line that does not fit is cut off again, with its
// frame, so that the index still ends with a whole line and lists every frame on disk. Run in a
// child process, whose file size limit it lowers.
TEST(OutputClaims, AnIndexLineThatCannotBeWrittenTakesItsFrameWithIt) {
  const fs::path dir = temp_dir("claims_index_limit");
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
    HostOptions o;
    o.frames_dir = (dir / "F").string();
    HeadlessHost host(o);
    if (!host.open_outputs().empty()) _exit(4);
    Frame f;
    f.width = f.height = 4;
    f.rgb.assign(48, 0x80);
    f.period_num = 14'268'000;
    try {
      for (; f.number < 1000; ++f.number)
        if (host.wants(f.number)) host.frame(f);
    } catch (const HostStop& stop) {
      _exit(stop.status == 2 ? 0 : 5);
    }
    _exit(6);  // the index never met its limit
  }
  int raw = 0;
  ASSERT_EQ(waitpid(pid, &raw, 0), pid);
  ASSERT_TRUE(WIFEXITED(raw));
  ASSERT_EQ(WEXITSTATUS(raw), 0);
  EXPECT_GT(listed_frames(dir / "F").size(), 10u);
  expect_index_lists_the_frames_on_disk(dir / "F");
}

}  // namespace
}  // namespace vpc::host
