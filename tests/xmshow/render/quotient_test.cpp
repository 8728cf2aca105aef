#include "xmshow/render/quotient.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using xmshow::truncated_quotient;

// Every divisor on both sides of the reciprocal table's end, against numerators on, just
// beside and halfway between its multiples, over the whole range: the reciprocal's product
// falls just short of a whole-number quotient for many of them without its enlargement.
TEST(TruncatedQuotient, MatchesTheIntegerDivideForEveryDivisorAndRange) {
  constexpr std::int64_t kLimit = std::int64_t{1} << 31;
  for (std::int32_t b = 1; b < 2 * xmshow::kReciprocals; ++b) {
    std::vector<std::int64_t> numerators = {0, 1, -1, b - 1, b, b + 1, -kLimit, kLimit - 1};
    for (std::int64_t m : {std::int64_t{2}, std::int64_t{3}, std::int64_t{255}, std::int64_t{65536} * 3,
                           kLimit / b - 1, kLimit / b}) {
      for (std::int64_t d : {-1, 0, 1, b / 2}) {
        numerators.push_back(m * b + d);
        numerators.push_back(-(m * b + d));
      }
    }
    for (std::int64_t a : numerators) {
      if (a >= kLimit || a < -kLimit) continue;
      ASSERT_EQ(truncated_quotient(a, b), a / b) << a << " / " << b;
    }
  }
  // The largest divisors the function takes.
  for (std::int32_t b : {65535, 40000}) {
    for (std::int64_t a : {kLimit - 1, -kLimit, std::int64_t{b} * 32767, std::int64_t{b} * 32767 - 1}) {
      ASSERT_EQ(truncated_quotient(a, b), a / b) << a << " / " << b;
    }
  }
}

}  // namespace
