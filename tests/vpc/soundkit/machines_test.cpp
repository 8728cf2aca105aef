// The kit belongs to its machine: each machine finds its own, however the machines interleave.
#include <gtest/gtest.h>

#include <memory>

#include "tests/vpc/soundkit/fixture.h"

namespace soundkit_test {
namespace {

using vpc::soundkit::Kit;

TEST(SoundKitMachines, EachMachineFindsItsOwnKit) {
  DataDir dir;
  Rig a(dir.path());
  Kit& kit_a = Kit::of(*a.m);
  {
    Rig b(dir.path());
    Kit& kit_b = Kit::of(*b.m);
    EXPECT_NE(&kit_a, &kit_b);
    EXPECT_EQ(&Kit::of(*a.m), &kit_a);
    EXPECT_EQ(&Kit::of(*b.m), &kit_b);
    EXPECT_EQ(&kit_b.machine(), b.m.get());
  }
  EXPECT_EQ(&Kit::of(*a.m), &kit_a);
  EXPECT_EQ(&kit_a.machine(), a.m.get());
}

}  // namespace
}  // namespace soundkit_test
