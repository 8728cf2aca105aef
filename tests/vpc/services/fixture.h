// Shared pieces of the service tests: a scratch data directory, a machine on it, and INT 86h
// calls with names and buffers placed in emulated memory.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "vpc/machine/machine.h"

namespace vpc_test {

namespace fs = std::filesystem;

// A fresh directory under the test temp dir, removed at the end.
class ScratchDir {
 public:
  ScratchDir() {
    static std::atomic<int> counter{0};
    path_ = fs::path(testing::TempDir()) /
            ("vpc_services_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }
  void write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  void write(const std::string& name, const std::string& text) const {
    write(name, std::vector<std::uint8_t>(text.begin(), text.end()));
  }

 private:
  fs::path path_;
};

// n bytes of a pattern that differs at every offset of a few hundred KB.
inline std::vector<std::uint8_t> pattern(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>((i * 7) ^ (i >> 8));
  return v;
}

constexpr std::uint32_t kScratch = 0x8000;  // linear scratch area below the DOS arena

// A machine whose data directory is a scratch directory holding the files the test writes,
// with its console captured.
struct ServiceMachine {
  ScratchDir dir;  // sub-directory "data" is the data directory; files may also go beside it
  std::unique_ptr<vpc::Machine> m;
  std::string out, err;

  explicit ServiceMachine(vpc::MachineConfig cfg = {}) {
    fs::create_directories(dir.path() / "data");
    cfg.data_dir = (dir.path() / "data").string();
    m = std::make_unique<vpc::Machine>(cfg);
    m->set_console([this](int h, std::string_view t) { (h == 2 ? err : out) += t; });
  }
  void file(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
    dir.write("data/" + name, bytes);
  }
  void file(const std::string& name, const std::string& text) const { dir.write("data/" + name, text); }

  vpc::Regs int21(std::uint8_t ah, vpc::Regs r = {}) {
    r.set_ah(ah);
    m->int86(0x21, r);
    return r;
  }
  vpc::Regs int31(std::uint16_t ax, vpc::Regs r = {}) {
    r.set_ax(ax);
    m->int86(0x31, r);
    return r;
  }
  // INT 21h 3Dh with the name placed in memory at kScratch.
  vpc::Regs open(const std::string& name, std::uint8_t mode = 0) {
    auto s = m->mem.span(kScratch, static_cast<std::uint32_t>(name.size()) + 1);
    std::copy(name.begin(), name.end(), s.begin());
    s[name.size()] = 0;
    vpc::Regs r;
    r.set_al(mode);
    r.ds = vpc::Memory::kDataSelector;
    r.edx = kScratch;
    return int21(0x3D, r);
  }
  // INT 21h 3Fh: count bytes of handle to DS:EDX.
  vpc::Regs read(std::uint16_t handle, std::uint16_t ds, std::uint32_t edx, std::uint32_t count) {
    vpc::Regs r;
    r.set_bx(handle);
    r.ds = ds;
    r.edx = edx;
    r.ecx = count;
    return int21(0x3F, r);
  }
  vpc::Regs seek(std::uint16_t handle, std::int32_t offset, std::uint8_t method) {
    vpc::Regs r;
    r.set_al(method);
    r.set_bx(handle);
    r.set_cx(static_cast<std::uint16_t>(static_cast<std::uint32_t>(offset) >> 16));
    r.set_dx(static_cast<std::uint16_t>(offset));
    return int21(0x42, r);
  }
};

inline std::uint32_t dx_ax(const vpc::Regs& r) {
  return (static_cast<std::uint32_t>(r.dx()) << 16) | r.ax();
}

}  // namespace vpc_test
