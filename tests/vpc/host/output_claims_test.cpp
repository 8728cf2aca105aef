// What a run does to the files that stand where its outputs go: a run refused because one
// output cannot be opened leaves every file that was there byte for byte and takes away what it
// made; names planted in the frame directory (links to other files, hard links, a fifo) are
// replaced by the frames, never written through; an output that reaches the frame directory by
// another way takes none of its names; a second run onto an output of a run still
// going is refused before it changes anything; and a disk that fills up leaves a frame index of
// whole lines that lists exactly the frames on disk.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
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

using testing::eventually;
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

// Starts xmshow headless in `dir` with the arguments, for a run far longer than any test: the
// stop signals end it as they would a run started from a shell. Returns its process id.
pid_t start_long_run(const fs::path& dir, std::vector<std::string> args) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) signal(s, SIG_DFL);
  if (chdir(dir.c_str()) != 0) _exit(127);
  args.insert(args.begin(), {kXmshow, "--headless", "--seconds", "100000"});
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Ends a run that start_long_run() started, at once, for a test that gives up on it.
void end_run(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// A reader of the fifo `path`, there before any writer (opened without waiting for one, as
// `cat F` is once it runs): it takes what comes until the end of the stream, which comes once a
// writer that came has gone. Its thread runs from the start and ends at the end of the stream.
class FifoReader {
 public:
  explicit FifoReader(const fs::path& path) : fd_(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) {
    thread_ = std::thread([this] {
      char buf[4096];
      for (pollfd p{fd_, POLLIN, 0}; fd_ >= 0 && poll(&p, 1, -1) >= 0;) {
        const ssize_t n = read(fd_, buf, sizeof buf);
        if (n > 0) {
          const std::lock_guard<std::mutex> hold(mutex_);
          got_.append(buf, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
          break;
        }
      }
      ended_ = true;
    });
  }
  ~FifoReader() {
    thread_.join();
    if (fd_ >= 0) close(fd_);
  }
  bool there() const { return fd_ >= 0; }
  // True when the stream has ended, a writer having come and gone: the fifo tells it at once
  // (a hang-up), whether or not the thread has read up to it yet.
  bool stream_ended() const {
    pollfd p{fd_, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
  }
  // True once the thread has read up to the end of the stream.
  bool ended() const { return ended_; }
  // What the reader has taken so far.
  std::string got() const {
    const std::lock_guard<std::mutex> hold(mutex_);
    return got_;
  }

 private:
  const int fd_;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::string got_;
  std::atomic<bool> ended_{false};
};

// A run refused because one of its outputs cannot be opened, after a run that wrote to the
// same names: every file that was there is as it was, and what the refused run made is gone.
// A frame index that is a link is refused too, whether or not the link leads anywhere: it could
// lead the index onto any file, or make one anywhere. So is a frame directory whose name is
// longer than the system can follow, though each of its parts can be made. A fifo output whose
// reader is there is opened only once every other output is held: a run refused for another
// output (a missing directory, a log another process holds with flock) never opens it, and its
// reader sees no end of the stream, but the bytes of the next writer that comes.
TEST(OutputClaims, ARefusedRunLeavesEveryFileAsItWas) {
  const fs::path dir = temp_dir("claims_refused");
  ASSERT_EQ(run_xmshow(dir, "--seconds 1 --frames F --wav a.wav --log a.log"), 0) << slurp(dir / "../err");
  ASSERT_GT(listed_frames(dir / "F").size(), 10u);
  // Frame directories whose index is a link: to another file, to nowhere outside the
  // directory, to the name of a frame the run writes.
  fs::create_directories(dir / "L");
  fs::create_symlink("../a.log", dir / "L/frames.tsv");
  fs::create_directories(dir / "D");
  fs::create_symlink("../nowhere.txt", dir / "D/frames.tsv");
  fs::create_directories(dir / "E");
  fs::create_symlink("frame_000001.png", dir / "E/frames.tsv");
  std::string too_long = "out";
  for (int i = 0; i < 18; ++i) too_long += "/" + std::string(250, 'a');
  ASSERT_EQ(mkfifo((dir / "ff").c_str(), 0644), 0);
  std::ofstream(dir / "held.log") << "another process's log\n";
  const int holder = open((dir / "held.log").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  const auto before = tree(dir);
  const std::string not_through_a_link = "/frames.tsv is a link, and the frame index is not written through a link";
  const struct {
    std::string args;
    std::string message;
  } cases[] = {
      {"--frames F --wav a.wav --log nope/x.log", "cannot create nope/x.log"},
      {"--frames F --wav nope/x.wav --log a.log", "cannot create nope/x.wav"},
      {"--frames F/frames.tsv/G --wav a.wav --log a.log", "cannot create the frame directory F/frames.tsv/G"},
      {"--frames out/run1 --wav new.wav --log nope/x.log", "cannot create nope/x.log"},
      {"--frames out/run1 --log new.log --wav nope/x.wav", "cannot create nope/x.wav"},
      {"--frames L --wav new.wav", "L" + not_through_a_link},
      {"--frames D --wav new.wav", "D" + not_through_a_link},
      {"--frames E --log new.log", "E" + not_through_a_link},
      {"--frames " + too_long + " --wav new.wav",
       "cannot create the frame directory " + too_long + ": File name too long\n"},
      {"--wav ff --log nope/x.log", "cannot create nope/x.log"},
      {"--frames F --wav ff --log nope/x.log", "cannot create nope/x.log"},
      {"--frames out/run1 --wav ff --log held.log", "held.log is in use by another process\n"},
      {"--wav ff --log held.log", "held.log is in use by another process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.substr(0, 80));
    // The fifo's reader is there before the run.
    std::optional<FifoReader> reader;
    if (c.args.find(" ff ") != std::string::npos) {
      reader.emplace(dir / "ff");
      ASSERT_TRUE(reader->there());
    }
    EXPECT_EQ(run_xmshow(dir, "--seconds 1 " + c.args), 2);
    const std::string err = slurp(dir / "../err");
    EXPECT_EQ(err.rfind("xmshow: " + c.message, 0), 0u) << err.substr(0, 300);
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_TRUE(tree(dir) == before) << "the refused run changed the files";
    if (!reader) continue;
    EXPECT_FALSE(reader->stream_ended()) << "the refused run opened the fifo: its reader saw the end of the stream";
    // The reader still waits: the first writer that comes is the one it reads.
    const int writer = open((dir / "ff").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    EXPECT_GE(writer, 0);
    if (writer >= 0) {
      EXPECT_EQ(write(writer, "next", 4), 4);
      close(writer);
    }
    EXPECT_TRUE(eventually([&] { return reader->ended(); })) << "the reader never saw the end of the stream";
    EXPECT_TRUE(reader->stream_ended());
    EXPECT_EQ(reader->got(), "next");
  }
  close(holder);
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
  // What a run killed in the middle of a frame leaves, for a frame this run does not write.
  std::ofstream(dir / "F/.frame_999999.png.part") << "half a frame";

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
  EXPECT_FALSE(fs::exists(dir / "F/.frame_999999.png.part")) << "the stale temporary frame is left";
  expect_index_lists_the_frames_on_disk(dir / "F");
}

// An output whose path reaches the frame directory by another way than the directory's own
// name (a link to it, made before the directory is there, or another mount of it) may not bear
// one of the frame directory's own names there: a frame would replace it, or the clearing of stale
// temporary frames remove it. The run is refused before it changes anything, the frame
// directory it made included; any other name beside the frames is an output like any other.
TEST(OutputClaims, AnOutputReachingTheFrameDirectoryAnotherWayTakesNoneOfItsNames) {
  const fs::path dir = temp_dir("claims_other_way");
  fs::create_directory_symlink("fr", dir / "lnk");
  fs::create_symlink("lnk/frame_000035.png", dir / "x.wav");
  const struct {
    const char* args;
    const char* output;
  } cases[] = {
      {"--wav lnk/frame_000000.png", "--wav 'lnk/frame_000000.png'"},
      {"--wav a.wav --log lnk/frame_000035.png", "--log 'lnk/frame_000035.png'"},
      {"--wav lnk/.frame_000000.png.part", "--wav 'lnk/.frame_000000.png.part'"},
      {"--log lnk/frames.tsv", "--log 'lnk/frames.tsv'"},
      {"--wav x.wav", "--wav 'x.wav'"},
  };
  const auto before = tree(dir);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_xmshow(dir, std::string("--seconds 1 --frames fr --frame-every 35 ") + c.args), 2);
    EXPECT_EQ(slurp(dir / "../err"),
              std::string("xmshow: ") + c.output + " is a file of the frame directory of --frames 'fr'\n");
    EXPECT_TRUE(tree(dir) == before) << "the refused run changed the files";
  }
  ASSERT_EQ(run_xmshow(dir, "--seconds 1 --frames fr --frame-every 35 --wav lnk/x.wav --log lnk/x.log"), 0)
      << slurp(dir / "../err");
  expect_exact_wav(slurp(dir / "fr/x.wav"));
  EXPECT_TRUE(slurp(dir / "fr/x.log").ends_with("\texit\t0\n"));
  EXPECT_EQ(listed_frames(dir / "fr"), (std::vector<std::string>{"frame_000000.png", "frame_000035.png"}));
}

// Another mount of the frame directory's parent (a bind mount) reaches the frame directory too:
// an output there under a frame's name is refused. Run in a child with a mount namespace of its
// own, so that the mount never outlives the test; skipped where the system allows no such mount.
TEST(OutputClaimsMounts, AFrameNameUnderAnotherMountOfTheFrameDirectoryIsRefused) {
  const fs::path dir = temp_dir("claims_mount");
  fs::create_directories(dir / "A");
  fs::create_directories(dir / "B");
  const int status = testing::with_bind_mount(dir / "A", dir / "B", [&dir] {
    return run_xmshow(dir, "--seconds 1 --frames A/fr --wav B/fr/frame_000000.png") == 2 &&
                   slurp(dir / "../err") ==
                       "xmshow: --wav 'B/fr/frame_000000.png' is a file of the frame directory of --frames 'A/fr'\n" &&
                   fs::is_empty(dir / "A")
               ? 0
               : 1;
  });
  if (status == testing::kNoBindMount) GTEST_SKIP() << "no bind mount in a mount namespace of its own here";
  EXPECT_EQ(status, 0) << slurp(dir / "../err");
}

// A run still going holds its outputs: a second run naming any of them (with new outputs
// beside it, which it would otherwise create) is refused in one line before it changes
// anything, and the first run ends with its files whole.
TEST(OutputClaims, ASecondRunOntoTheOutputsOfARunStillGoingIsRefused) {
  const fs::path dir = temp_dir("claims_locked");
  const pid_t first = start_long_run(dir, {"--frames", "F", "--wav", "a.wav", "--log", "a.log"});
  ASSERT_GE(first, 0);
  // The first run has begun once its WAV holds more than its header and its tenth frame is written.
  std::error_code ec;
  if (!eventually([&] { return fs::file_size(dir / "a.wav", ec) > 44 && !ec && fs::exists(dir / "F/frame_000010.png"); })) {
    end_run(first);
    FAIL() << "the first run never began";
  }
  const std::string frame_10 = slurp(dir / "F/frame_000010.png");
  const std::string in_frame_dir =
      " lies in the directory " + fs::canonical(dir / "F").string() + ", which is in use by another process\n";
  const struct {
    const char* args;
    std::string message;
  } cases[] = {
      {"--wav a.wav", "xmshow: a.wav is in use by another process\n"},
      {"--wav b.wav --log a.log", "xmshow: a.log is in use by another process\n"},
      {"--frames F --wav b.wav --log b.log", "xmshow: the frame directory F is in use by another process\n"},
      {"--frames G --log b.log --wav ./a.wav", "xmshow: ./a.wav is in use by another process\n"},
      // Anything inside the first run's frame directory, whether or not it bears the name of a
      // frame the first run has written or will write.
      {"--wav F/frame_000010.png", "xmshow: F/frame_000010.png" + in_frame_dir},
      {"--wav b.wav --log F/frame_099999.png", "xmshow: F/frame_099999.png" + in_frame_dir},
      {"--log F/.frame_099999.png.part", "xmshow: F/.frame_099999.png.part" + in_frame_dir},
      {"--log F/other.log", "xmshow: F/other.log" + in_frame_dir},
      {"--frames F/frame_099999.png", "xmshow: the frame directory F/frame_099999.png" + in_frame_dir},
      {"--frames F/.frame_099999.png.part", "xmshow: the frame directory F/.frame_099999.png.part" + in_frame_dir},
      {"--wav b.wav --frames F/frame_099999.png/G", "xmshow: the frame directory F/frame_099999.png/G" + in_frame_dir},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_xmshow(dir, std::string("--seconds 1 ") + c.args), 2);
    EXPECT_EQ(slurp(dir / "../err"), c.message);
    for (const char* made : {"b.wav", "b.log", "G", "F/frame_099999.png", "F/.frame_099999.png.part", "F/other.log"})
      EXPECT_FALSE(fs::exists(dir / made)) << made;
    EXPECT_TRUE(slurp(dir / "F/frame_000010.png") == frame_10) << "a frame of the first run changed";
  }
  // A lock held by a process that is not a run says the same.
  ASSERT_EQ(std::system(("cd " + q(dir) + " && touch held.log && flock -n held.log sh -c " +
                         q(q(kXmshow) + " --headless --seconds 1 --log held.log 2>../err; test $? = 2"))
                            .c_str()),
            0);
  EXPECT_EQ(slurp(dir / "../err"), "xmshow: held.log is in use by another process\n");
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

// A fifo another run streams to, and a directory in which another run has an output (its log
// under a frame's name, its frame directory under a frame's name), are that run's: a second run
// naming the fifo, or making the directory its frame directory (whose frames would replace that
// output), is refused before it changes anything.
TEST(OutputClaims, AFifoOrADirectoryAnotherRunWritesInIsRefused) {
  const fs::path dir = temp_dir("claims_fifo");
  ASSERT_EQ(mkfifo((dir / "ff").c_str(), 0644), 0);
  fs::create_directories(dir / "G");
  // The fifo's reader takes everything until the first run ends.
  std::thread reader([&] { slurp(dir / "ff"); });
  const pid_t first =
      start_long_run(dir, {"--wav", "ff", "--log", "G/frame_000001.png", "--frames", "H/frame_000300.png"});
  ASSERT_GE(first, 0);
  // The first run has begun once its log holds a line.
  std::error_code ec;
  if (!eventually([&] { return fs::file_size(dir / "G/frame_000001.png", ec) > 0 && !ec; })) {
    end_run(first);
    reader.join();
    FAIL() << "the first run never began";
  }
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"--log ff", "xmshow: ff is in use by another process\n"},
      {"--wav ff --log b.log", "xmshow: ff is in use by another process\n"},
      {"--frames G", "xmshow: the frame directory G is in use by another process\n"},
      {"--frames H", "xmshow: the frame directory H is in use by another process\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    EXPECT_EQ(run_xmshow(dir, std::string("--seconds 1 ") + c.args), 2);
    EXPECT_EQ(slurp(dir / "../err"), c.message);
    EXPECT_FALSE(fs::exists(dir / "b.log"));
    EXPECT_FALSE(fs::exists(dir / "G/frames.tsv"));
    EXPECT_FALSE(fs::exists(dir / "H/frames.tsv"));
  }
  kill(first, SIGTERM);
  int raw = 0;
  ASSERT_EQ(waitpid(first, &raw, 0), first);
  reader.join();
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGTERM);
  EXPECT_TRUE(slurp(dir / "G/frame_000001.png").ends_with("\texit\t143\n"));
}

// A refused run takes away only what is still its own. While the run below waits for its WAV
// fifo's reader, another process moves a file of its own to the run's frame index (which the run
// has made and named), or another run holds a directory this run made on the way to its frame
// directory (as a run does that makes its own way through it, or has an output in it); the run
// is then refused, the fifo's reader holding the fifo's lock. The moved file stays, and so does
// the directory the other run holds; the run's own frame directory and log go.
TEST(OutputClaims, ARefusedRunTakesAwayOnlyWhatIsStillItsOwn) {
  for (const bool directory_held : {false, true}) {
    SCOPED_TRACE(directory_held ? "a directory held by another run" : "a file moved to the index");
    const fs::path dir = temp_dir("claims_own");
    ASSERT_EQ(mkfifo((dir / "w.fifo").c_str(), 0644), 0);
    HostOptions o;
    o.frames_dir = (dir / "out/F").string();
    o.wav_path = (dir / "w.fifo").string();
    o.log_path = (dir / "x.log").string();
    int reader = -1, other_run = -1;
    {
      HeadlessHost host(o);
      host.set_notes([&](const std::string&) {
        if (directory_held) {
          other_run = open((dir / "out").c_str(), O_RDONLY | O_DIRECTORY);
          EXPECT_EQ(flock(other_run, LOCK_SH | LOCK_NB), 0);
        } else {
          std::ofstream(dir / "theirs") << "another process's file";
          fs::rename(dir / "theirs", dir / "out/F/frames.tsv");
        }
        reader = open((dir / "w.fifo").c_str(), O_RDONLY | O_NONBLOCK);
        EXPECT_EQ(flock(reader, LOCK_EX | LOCK_NB), 0);
      });
      EXPECT_EQ(host.open_outputs(), o.wav_path + " is in use by another process");
    }
    EXPECT_FALSE(fs::exists(o.log_path)) << "the run's own log is left";
    if (directory_held) {
      EXPECT_TRUE(fs::is_directory(dir / "out")) << "the directory another run holds is gone";
      EXPECT_FALSE(fs::exists(o.frames_dir)) << "the run's own frame directory is left";
    } else {
      EXPECT_EQ(slurp(dir / "out/F/frames.tsv"), "another process's file");
    }
    close(reader);
    if (other_run >= 0) close(other_run);
  }
}

// A stop that comes while the other outputs are being held, before any fifo is opened: the run
// does not begin, takes away the log it made, and never opens its fifo, though the fifo has a
// reader: the reader sees no end of the stream and reads the next writer's bytes.
TEST(OutputClaims, AStopBeforeTheFifosAreOpenedLeavesThemUnopened) {
  const fs::path dir = temp_dir("claims_stop_fifo");
  ASSERT_EQ(mkfifo((dir / "ff").c_str(), 0644), 0);
  FifoReader reader(dir / "ff");
  ASSERT_TRUE(reader.there());
  HostOptions o;
  o.wav_path = (dir / "ff").string();
  o.log_path = (dir / "a.log").string();
  {
    Outputs outputs(o);
    EXPECT_EQ(outputs.hold(ReaderWait{nullptr, [] { return true; }}), "");
    EXPECT_FALSE(outputs.held());
    outputs.release();
  }
  EXPECT_FALSE(fs::exists(dir / "a.log"));
  EXPECT_FALSE(reader.stream_ended()) << "the fifo was opened: its reader saw the end of the stream";
  const int writer = open((dir / "ff").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(write(writer, "next", 4), 4);
  close(writer);
  EXPECT_TRUE(eventually([&] { return reader.ended(); })) << "the reader never saw the end of the stream";
  EXPECT_EQ(reader.got(), "next");
}

// A run that has locked an output checks that the name still leads to the file it opened: a
// file taken away in between (by another run's clean-up) is not written to where no name leads;
// the run opens the name again.
TEST(OutputClaims, AFileTakenAwayBeforeItsLockIsOpenedAgain) {
  const fs::path dir = temp_dir("claims_moved");
  const std::string path = (dir / "a.wav").string();
  std::ofstream(path) << "an earlier run's";
  OutputFile f;
  ASSERT_EQ(f.open_existing(path), OutputFile::Found::kOpened);
  fs::remove(path);
  EXPECT_EQ(f.lock(), OutputFile::Lock::kMoved);
  EXPECT_FALSE(f.is_open());
  std::ofstream(path) << "another process's";
  ASSERT_EQ(f.open_existing(path), OutputFile::Found::kOpened);
  EXPECT_EQ(f.lock(), OutputFile::Lock::kTaken);
}

// A run's new files are made unnamed, but once the run has begun it writes them under their
// names: other programs that look at its open files (lsof, strace -P) see the outputs, not
// deleted files.
TEST(OutputClaims, ARunWritesItsNewFilesUnderTheirNames) {
  const fs::path dir = temp_dir("claims_named");
  const pid_t run = start_long_run(dir, {"--frames", "F", "--wav", "a.wav", "--log", "a.log"});
  ASSERT_GE(run, 0);
  std::error_code ec;
  if (!eventually([&] { return fs::file_size(dir / "a.wav", ec) > 44 && !ec; })) {
    end_run(run);
    FAIL() << "the run never began";
  }
  std::set<std::string> open_files;
  for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(run) + "/fd", ec))
    open_files.insert(fs::read_symlink(e.path(), ec).string());
  kill(run, SIGTERM);
  int raw = 0;
  ASSERT_EQ(waitpid(run, &raw, 0), run);
  const fs::path real = fs::canonical(dir);
  for (const fs::path& name : {real / "a.wav", real / "a.log", real / "F/frames.tsv"})
    EXPECT_TRUE(open_files.count(name.string())) << name << " is not written under its name";
}

// Whether the file of each name this program unlinks has its lock held by an open description
// at that moment: the program's own unlinkat() notes it while `g_note_locks` is set.
std::atomic<bool> g_note_locks{false};
std::vector<std::pair<std::string, bool>> g_unlinked;

// A refused run's clean-up takes a file it made away only while it still holds the file's lock,
// so that no other run can have begun to write it. A file another process has put under the
// name meanwhile is left alone.
TEST(OutputClaims, ARefusalTakesAFileAwayWhileItsLockIsHeld) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "another file under the name" : "the file made");
    const fs::path dir = temp_dir("claims_remove");
    const std::string path = (dir / "a.wav").string();
    OutputFile f;
    const int d = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_TRUE(f.make(d, "a.wav", path));
    close(d);
    ASSERT_EQ(f.lock(), OutputFile::Lock::kTaken);
    ASSERT_EQ(f.give_name(), OutputFile::Naming::kNamed);
    if (replaced) {
      std::ofstream(dir / "theirs") << "another process's file";
      fs::rename(dir / "theirs", path);
    }
    g_unlinked.clear();
    g_note_locks = true;
    f.remove();
    g_note_locks = false;
    EXPECT_FALSE(f.is_open());
    if (replaced) {
      EXPECT_EQ(slurp(path), "another process's file");
    } else {
      EXPECT_FALSE(fs::exists(path));
      EXPECT_EQ(g_unlinked, (std::vector<std::pair<std::string, bool>>{{"a.wav", true}}))
          << "the name went without the file's lock";
    }
  }
}

}  // namespace
}  // namespace vpc::host

// This program's unlinkat(), in place of the C library's for every call the program makes: while
// asked to, it notes whether another open description holds the lock of the file it unlinks.
extern "C" int unlinkat(int dir_fd, const char* name, int flags) {
  using namespace vpc::host;
  if (g_note_locks && (flags & AT_REMOVEDIR) == 0) {
    const int fd = openat(dir_fd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    g_unlinked.emplace_back(name, fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0);
    if (fd >= 0) close(fd);
  }
  return static_cast<int>(syscall(SYS_unlinkat, dir_fd, name, flags));
}
