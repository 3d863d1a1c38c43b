// The one comparison of looked-up names (window classes, resources, font
// faces): equal but for the case of ASCII letters, whole names only.
#include "shell/names.h"

#include <gtest/gtest.h>

#include <string_view>

namespace win {
namespace {

TEST(Names, CompareWithoutRegardToTheCaseOfAsciiLetters) {
  struct Case {
    std::string_view a;
    std::string_view b;
    bool same;
  };
  const Case cases[] = {
      {"MENU", "menu", true},
      {"Liberation Sans", "liberation sans", true},
      {"A15", "a15", true},
      {"az", "AZ", true},
      {"", "", true},
      {"MENU", "MENUS", false},
      {"MENUS", "MENU", false},
      {"", "A", false},
      {"Arial", "Aria1", false},
      // These differ by the case bit alone, but are no letters.
      {"[", "{", false},
      {"@", "`", false},
      {"^", "~", false},
      // Only ASCII letters fold.
      {"\xE9", "\xC9", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SameName(c.a, c.b), c.same) << '"' << c.a << "\" and \"" << c.b << '"';
  }
  static_assert(SameName("fish", "FISH"), "usable at compile time");
}

}  // namespace
}  // namespace win
