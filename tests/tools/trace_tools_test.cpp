// The trace tools on inputs that are not module files: a directory, a fifo nobody writes to, an
// endless device, a file too large for any module, a missing file. Each is refused at once with
// one line and status 2, without blocking or reading without end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(TraceTools, RefuseWhatIsNotAModuleFile) {
  const fs::path dir = fs::temp_directory_path() / ("trace_tools_test_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "a_directory");
  ASSERT_EQ(::mkfifo((dir / "a_fifo").c_str(), 0600), 0);
  // A sparse file past the size limit costs no disk space.
  fs::path big = dir / "big.mod";
  std::ofstream(big).close();
  fs::resize_file(big, (64u << 20) + 1);

  const struct {
    std::string input;
    const char* says;
  } cases[] = {
      {(dir / "a_directory").string(), "is a directory"},
      {(dir / "a_fifo").string(), "is not a regular file"},
      {"/dev/zero", "is not a regular file"},
      {big.string(), "larger than 64 MB"},
      {(dir / "missing.mod").string(), "cannot open"},
  };
  for (const char* tool : {"modtrace", "xmtrace"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool) + " " + c.input);
      // The timeout only turns a hang into a failure; a refusal takes milliseconds.
      const std::string cmd = "timeout 60 '" + std::string(SHOWS_BINARY_DIR) + "/" + tool + "' '" + c.input + "' >'" +
                              (dir / "out").string() + "' 2>'" + (dir / "err").string() + "' </dev/null";
      const int raw = std::system(cmd.c_str());
      ASSERT_TRUE(WIFEXITED(raw));
      EXPECT_EQ(WEXITSTATUS(raw), 2);
      const std::string err = slurp(dir / "err");
      EXPECT_EQ(err.rfind(std::string(tool) + ": " + c.input + ": ", 0), 0u) << err;
      EXPECT_NE(err.find(c.says), std::string::npos) << err;
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_EQ(slurp(dir / "out"), "");
    }
  }
  fs::remove_all(dir);
}

}  // namespace
