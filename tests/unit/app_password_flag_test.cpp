// The desktop's password flag stored as text: which texts count as a number.
#include <gtest/gtest.h>

#include "app/host.h"

namespace {

using Type = app::PasswordFlag::Type;

TEST(PasswordFlagText, DecimalNumbersCountOthersDoNot) {
  struct Case {
    const char* text;
    Type type;
    std::int32_t value;
  };
  // Blanks around the number and a single sign are accepted, but the whole text must be used up,
  // so "1x" and "1 2" fail. 2147483647 is the largest 32-bit value; one more counts as Other
  // instead of wrapping to a negative number.
  const Case cases[] = {
      {"0", Type::Int32, 0},
      {"1", Type::Int32, 1},
      {" 1 ", Type::Int32, 1},
      {"+7", Type::Int32, 7},
      {"-2", Type::Int32, -2},
      {"2147483647", Type::Int32, 2147483647},
      {"2147483648", Type::Other, 0},
      {"", Type::Other, 0},
      {"  ", Type::Other, 0},
      {"yes", Type::Other, 0},
      {"1x", Type::Other, 0},
      {"0x1", Type::Other, 0},
      {"+-1", Type::Other, 0},
      {"1 2", Type::Other, 0},
  };
  for (const Case& c : cases) {
    const app::PasswordFlag flag = app::passwordFlagFromText(c.text);
    EXPECT_EQ(flag.type, c.type) << '"' << c.text << '"';
    // Checked for rejected texts too: their value must be 0, with no digits left over from a
    // partial parse such as "1x".
    EXPECT_EQ(flag.value, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
