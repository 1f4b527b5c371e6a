/*
 * Checks that DsParseNumber accepts a text only if all of it, apart from blanks around it, is a
 * decimal number. One parameterized test takes each text with its expected outcome.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "qkdsys.h"
#include "qkutl.h"

namespace {

// The value is not looked at when number is false.
struct NumberCase {
  const char* text;
  bool number;
  double value;
};

// GoogleTest finds this by argument lookup and prints the text in failure messages; a null text
// needs its own word.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << '"' << (c.text ? c.text : "null") << '"'; }

class ParseNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseNumber, ReadsTheWholeTextOrGivesMissing) {
  const NumberCase& c = GetParam();
  double value = DsParseNumber(c.text);
  if (c.number) {
    EXPECT_EQ(value, c.value);
  } else {
    // The missing double has all bits set, which is a NaN and never equals itself, so the bits are
    // compared.
    EXPECT_EQ(std::bit_cast<uint64_t>(value), ~uint64_t{0});
    EXPECT_TRUE(UtlIsMissing(static_cast<float>(value)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ParseNumber,
    ::testing::Values(NumberCase{"1.5", true, 1.5}, NumberCase{"  -2.25e3 \n", true, -2250.0},
                      NumberCase{"+7", true, 7.0}, NumberCase{".5", true, 0.5}, NumberCase{"5.", true, 5.0},
                      NumberCase{"1e-3", true, 1e-3}, NumberCase{"0", true, 0.0}, NumberCase{"1,5", false, 0},
                      NumberCase{"1.5x", false, 0}, NumberCase{"x", false, 0}, NumberCase{"", false, 0},
                      NumberCase{"  ", false, 0}, NumberCase{"-", false, 0}, NumberCase{"+-1", false, 0},
                      NumberCase{"inf", false, 0}, NumberCase{"nan", false, 0}, NumberCase{"1e", false, 0},
                      NumberCase{"0x10", false, 0}, NumberCase{nullptr, false, 0}));

}  // namespace
