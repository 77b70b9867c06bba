// Module names decoded for display, untrusted text escaped for the terminal,
// and UTF-8 cut by columns.
#include "tools/xmplay/display_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using xmplay::cut_to_columns;
using xmplay::name_text;
using xmplay::terminal_text;

// Passes the length explicitly, so NUL bytes inside a stored name reach the decoder instead of
// ending it.
std::string name_of(const std::string& bytes) {
  return name_text(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(DisplayText, ModuleNamesAreCp437WithControlsAsSpacesAndNoTrailingSpaces) {
  static const struct {
    // Names with embedded NULs are built with an explicit length of 20, as a plain literal would
    // end at the first NUL.
    std::string stored;
    std::string shown;
  } cases[] = {
      {std::string("Caf\x82 au lait\0\0\0\0\0\0\0", 20), "Caf\u00e9 au lait"},
      {"a\tb\nc\x1b[31m\x7f", "a b c [31m"},
      {std::string("  two  words  \0 \0  ", 20), "  two  words"},
      {std::string(20, '\0'), ""},
      {std::string(20, ' '), ""},
      {"\x80\x9e\xb0\xc5\xdb\xe1\xe3\xfb\xfe", "\u00c7\u20a7\u2591\u253c\u2588\u00df\u03c0\u221a\u25a0"},
      {"\xff", "\u00a0"},  // no-break space: not a trailing space to drop
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(name_of(c.stored), c.shown) << c.shown;
}

// Tab, newline and carriage return get their short escapes, other refused bytes \x and two hex
// digits. Valid UTF-8 is not enough to pass: \xc2\x9b encodes a C1 control and is escaped byte by
// byte. A backslash stays as it is, which keeps Windows paths readable but means the result cannot
// be turned back into the raw text.
TEST(DisplayText, ControlCharactersAndBrokenUtf8AreEscaped) {
  static const struct {
    std::string raw;
    std::string shown;
  } cases[] = {
      {"esc\x1b[31mRED.xm", "esc\\x1b[31mRED.xm"},
      {"two\nlines\r\tx", "two\\nlines\\r\\tx"},
      {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
      {"C1 csi \xc2\x9b" "31m", "C1 csi \\xc2\\x9b31m"},
      {"caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5", "caf\xc3\xa9 \xe2\x99\xab \xf0\x9f\x8e\xb5"},
      {"latin1 caf\xe9.xm", "latin1 caf\\xe9.xm"},
      {"cut \xe2\x99", "cut \\xe2\\x99"},
      {"overlong \xc0\xaf surrogate \xed\xa0\x80", "overlong \\xc0\\xaf surrogate \\xed\\xa0\\x80"},
      {"C:\\music\\a.xm", "C:\\music\\a.xm"},
  };
  for (const auto& c : cases) EXPECT_EQ(terminal_text(c.raw), c.shown) << c.shown;
}

// The first string has 6 characters in 9 bytes; cutting to 5 drops only the x and keeps 8 bytes.
// At 3 columns the two-byte é goes as a whole, never half of it.
TEST(DisplayText, CutsByCharactersNotBytes) {
  EXPECT_EQ(cut_to_columns("Caf\u00e9\u2591x", 5), "Caf\u00e9\u2591");
  EXPECT_EQ(cut_to_columns("Caf\u00e9", 4), "Caf\u00e9");
  EXPECT_EQ(cut_to_columns("Caf\u00e9", 3), "Caf");
  EXPECT_EQ(cut_to_columns("abc", 10), "abc");
  EXPECT_EQ(cut_to_columns("abc", 0), "");
}

}  // namespace
