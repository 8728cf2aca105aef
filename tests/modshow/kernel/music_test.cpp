// The kernel's start of the music: the module file is read whole into a block of its length
// plus the player's spare bytes. A file too large for the machine's memory ends the program
// with the memory message and status 255, also where that sum passes the 32-bit limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

#include "modshow/kernel/services.h"
#include "modshow/kernel/start.h"
#include "tests/vpc/services/fixture.h"
#include "vpc/pc.h"

namespace modshow {
namespace {

namespace fs = std::filesystem;

TEST(Music, AModuleTooLargeForMemoryEndsTheProgramWithTheMemoryMessage) {
  // The generated music lengthened with a hole (no disk space): 2 GiB, the largest size whose
  // sum with the 128 spare bytes still fits in 32 bits, the smallest that does not, the largest
  // a DOS file can have.
  for (const std::uint64_t size : {0x80000000ull, 4294967168ull, 4294967169ull, 4294967295ull}) {
    SCOPED_TRACE(size);
    vpc::MachineConfig cfg;
    cfg.settings["card"] = "none";
    vpc_test::ServiceMachine sm(cfg);
    const fs::path mod = sm.dir.path() / "data" / "coplurd.mod";
    fs::copy_file(SHOWS_BINARY_DIR "/data/modshow/coplurd.mod", mod);
    fs::resize_file(mod, size);
    reset_services();
    init_services();

    int status = -1;
    try {
      startplay();
    } catch (const vpc::Terminate& t) {
      status = t.status;
    } catch (const vpc::Fault& f) {
      ADD_FAILURE() << "machine fault: " << f.message;
    }
    EXPECT_EQ(status, 255);
    EXPECT_EQ(sm.out, "Error allocating memory !!!\r\n");
    EXPECT_EQ(sm.err, "");
    stopplay();
    reset_services();
  }
}

}  // namespace
}  // namespace modshow
