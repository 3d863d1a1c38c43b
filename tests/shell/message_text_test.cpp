// Values quoted in messages: whole up to 64 characters, else cut there with
// "…", never inside a UTF-8 character.
#include "shell/message_text.h"

#include <gtest/gtest.h>

#include <string>

namespace qo {
namespace {

std::string Times(int count, const std::string& piece) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(QuotedValueTest, KeepsSixtyFourCharactersThenAnEllipsis) {
  const std::string e = "\xc3\xa9";             // é, two bytes
  const std::string clef = "\xf0\x9d\x84\x9e";  // four bytes
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", ""},
      {"--zap", "--zap"},
      {Times(64, "a"), Times(64, "a")},
      {Times(65, "a"), Times(64, "a") + "\u2026"},
      {Times(100 * 1024, "a"), Times(64, "a") + "\u2026"},
      {Times(64, e), Times(64, e)},
      {Times(65, e), Times(64, e) + "\u2026"},
      {"a" + Times(70, clef), "a" + Times(63, clef) + "\u2026"},
      // The lowest lead byte of each length starts one character.
      {Times(70, "\xc0\x80"), Times(64, "\xc0\x80") + "\u2026"},
      {Times(70, "\xe0\xa0\x80"), Times(64, "\xe0\xa0\x80") + "\u2026"},
      {Times(70, "\xe2\x82\xac"), Times(64, "\xe2\x82\xac") + "\u2026"},
      {Times(70, "\xf0\x90\x80\x80"), Times(64, "\xf0\x90\x80\x80") + "\u2026"},
      // A continuation byte past a whole character is a character of its own.
      {Times(40, e + "\x80"), Times(32, e + "\x80") + "\u2026"},
      {Times(40, "\xe2\x82\xac\x80"), Times(32, "\xe2\x82\xac\x80") + "\u2026"},
      {Times(40, clef + "\x80"), Times(32, clef + "\x80") + "\u2026"},
      // Bytes that start no character count one each.
      {Times(70, "\xff"), Times(64, "\xff") + "\u2026"},
      {Times(70, "\x80"), Times(64, "\x80") + "\u2026"},
      // A sequence cut short by a plain byte ends there.
      {Times(40,
             "\xc3"
             "a"),
       Times(32,
             "\xc3"
             "a") +
           "\u2026"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(QuotedValue(c.text.c_str()), c.quoted) << c.text.substr(0, 16);
  }
  EXPECT_EQ(QuotedValue(nullptr), "");
}

}  // namespace
}  // namespace qo
