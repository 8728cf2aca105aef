// The set-up screen: when it asks and when it takes the defaults, and the keys of its menu,
// driven through a pseudo-terminal on stdin.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

// Puts `fd` on stdin for its lifetime.
class StdinFrom {
 public:
  explicit StdinFrom(int fd) : saved_(dup(STDIN_FILENO)) { dup2(fd, STDIN_FILENO); }
  ~StdinFrom() {
    dup2(saved_, STDIN_FILENO);
    close(saved_);
  }
  StdinFrom(const StdinFrom&) = delete;
  StdinFrom& operator=(const StdinFrom&) = delete;

 private:
  int saved_;
};

// A pseudo-terminal in raw mode: what is typed into it arrives byte for byte on its slave side.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    slave_ = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave_ < 0) return;
    termios t{};
    tcgetattr(slave_, &t);
    cfmakeraw(&t);
    tcsetattr(slave_, TCSANOW, &t);
  }
  ~Pty() {
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;
  bool ok() const { return slave_ >= 0; }
  int slave() const { return slave_; }
  void type(const std::string& keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }

 private:
  int master_ = -1, slave_ = -1;
};

TEST(SoundKitSetUp, TakesTheDefaultsWithoutAskingInOneLine) {
  struct Case {
    const char* what;
    std::map<std::string, std::string> settings;
    bool terminal;
  };
  const Case cases[] = {
      {"--setup auto on a terminal", {{"setup", "auto"}}, true},
      {"headless on a terminal", {{"setup", "ask"}, {"headless", "1"}}, true},
      {"stdin not a terminal", {{"setup", "ask"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    pty.type("q");  // a screen that asked would take this as a cancel, not wait
    const int null = open("/dev/null", O_RDONLY);
    ASSERT_GE(null, 0);
    {
      StdinFrom in(c.terminal ? pty.slave() : null);
      DataDir dir;
      Rig rig(dir.path(), c.settings);
      ASSERT_EQ(vpc::sound_set_defaults(), 0);
      EXPECT_EQ(vpc::sound_setup_screen(), 1);
      EXPECT_EQ(rig.out, "Sound set-up: Virtual PC audio bus, 48000 Hz (taken without asking)\n");
    }
    close(null);
  }
}

TEST(SoundKitSetUp, MenuKeysChooseOutputAndRateOrCancel) {
  struct Case {
    const char* what;
    std::string keys;
    int result;
    bool sound;
    int rate;
  };
  const std::string up = "\x1b[A", down = "\x1b[B", right = "\x1b[C", left = "\x1b[D";
  const Case cases[] = {
      {"Enter", "\r", 1, true, 48000},
      {"Space on the output line", " \r", 1, false, 48000},
      {"Right on the rate line", down + right + "\r", 1, true, 44100},
      {"Left on the rate line wraps", down + left + "\r", 1, true, 22050},
      {"both lines, other keys ignored", "x" + down + "  " + up + right + "\n", 1, false, 32000},
      {"q cancels", " " + down + right + "q", 0, true, 48000},
      {"Esc alone cancels", down + right + "\x1b", 0, true, 48000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave(), &before), 0);
    pty.type(c.keys);
    StdinFrom in(pty.slave());
    DataDir dir;
    Rig rig(dir.path(), {{"setup", "ask"}});
    ASSERT_EQ(vpc::sound_set_defaults(), 0);
    EXPECT_EQ(vpc::sound_setup_screen(), c.result);
    const vpc::soundkit::Config& config = vpc::soundkit::Kit::of(*rig.m).config;
    EXPECT_EQ(config.sound, c.sound);
    EXPECT_EQ(config.rate, c.rate);
    EXPECT_NE(rig.out.find("Sound set-up\n"), std::string::npos);
    // The terminal is given back as it was.
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave(), &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    // The device record names the output chosen.
    ASSERT_EQ(vpc::sound_init(), 0);
    EXPECT_STREQ(vpc::sound_device.card_names[vpc::sound_device.card_type - 1],
                 c.sound ? "Virtual PC audio bus, 16-bit stereo" : "No sound");
    EXPECT_EQ(vpc::sound_close(), 0);
  }
}

}  // namespace
}  // namespace soundkit_test
