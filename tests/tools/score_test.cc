// Tests of the music score compiler: what the notation turns into, and the mistakes it refuses.
#include "tools/assets/music/score.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns notation into patterns in one go, parsing first and then compiling, so a mistake found in
// either step reaches the caller as the same kind of exception. The tests below need not know
// which step refuses a score.
score::Compiled build(const std::string& text) { return score::compile(score::parse(text)); }

// Cells lie row by row, CHANNELS to a row, so one row down is CHANNELS cells further on. Nothing
// checks the indices: a test must first make sure that the pattern exists.
const xmw::Cell& cell(const score::Compiled& c, int pattern, int row, int channel) {
  return c.patterns[static_cast<size_t>(pattern)].cells[static_cast<size_t>(row * score::CHANNELS + channel)];
}

// Put in front of each score under test. Voices 1 to 4 fill channels 0 to 3. Voice 2 has a default
// effect, voice 3 none and voice 4 plays drums, and the expected effect columns depend on that.
// Adding or removing a line here shifts the line numbers the mistake test expects.
const char* const base =
    "voice 1 instrument 7\n"
    "voice 2 instrument 2 every :A01\n"
    "voice 3 instrument 3\n"
    "voice 4 kit\n"
    "kit K C-4 i6 v60 :230 / :EC2\n"
    "define bar4 C4q D4q E4q F4q\n";

// One score covers the notation, and its table picks out single cells. Rows follow from the
// lengths: a quarter is 4 rows, so the two bars of the macro fill rows 0 to 31, the dotted half G4
// rows 32 to 43 and the rest begins at row 44. Section b is a pattern of its own, derived from a.
TEST(Score, NotationBecomesCells) {
  score::Compiled c = build(std::string(base) +
                            "section a rows 64 bar 16\n"
                            "  1: | ($bar4 |)x2 G4h.*:305 rq | v40 A4e B4e _e C#5e:047 _h |\n"
                            "  2: | C3w | _w | ~w | C3h rh |\n"
                            "  4: | KK.............. | (................ |)x3\n"
                            "  ctl: 0:F06 0:F7D\n"
                            "end\n"
                            "section b from a transpose 2\n"
                            "order a b a\n");
  // Stops the test here if a pattern is lacking, since the table indexes patterns 0 and 1
  // unchecked.
  ASSERT_EQ(c.patterns.size(), 2u);
  EXPECT_EQ(c.orders, (std::vector<uint8_t>{0, 1, 0}));
  static const struct {
    const char* what;
    int pattern, row, channel;
    // Notes count semitones with C-4 as 49, so D4 is 51, and 97 is the key-off. The volume column
    // holds 0x10 plus the volume: v40 gives 0x38 and v60 gives 0x4C.
    xmw::Cell expected;
  } cases[] = {
      {"note with its voice's instrument", 0, 0, 0, {49, 7, 0, 0, 0}},
      {"macro repeated", 0, 20, 0, {51, 7, 0, 0, 0}},
      {"tone portamento keeps the instrument out", 0, 32, 0, {56, 0, 0, 3, 0x05}},
      {"portamento on every row of the note", 0, 43, 0, {0, 0, 0, 3, 0x05}},
      {"rest is a key-off", 0, 44, 0, {97, 0, 0, 0, 0}},
      {"track volume", 0, 48, 0, {58, 7, 0x38, 0, 0}},
      {"sharp with an effect", 0, 54, 0, {62, 7, 0x38, 0, 0x47}},
      {"default effect", 0, 1, 1, {0, 0, 0, 10, 0x01}},
      {"a control takes the last free column", 0, 0, 2, {0, 0, 0, 15, 0x06}},
      {"then a default effect's place", 0, 0, 1, {37, 2, 0, 15, 0x7D}},
      {"a tie keeps the default effect", 0, 33, 1, {0, 0, 0, 10, 0x01}},
      {"a silent stretch has none", 0, 17, 1, {0, 0, 0, 0, 0}},
      {"drum first row", 0, 0, 3, {49, 6, 0x4C, 2, 0x30}},
      {"a new hit takes the follow-up row", 0, 1, 3, {49, 6, 0x4C, 2, 0x30}},
      {"drum follow-up row", 0, 2, 3, {0, 0, 0, 14, 0xC2}},
      {"drum rests after its rows", 0, 3, 3, {0, 0, 0, 0, 0}},
      {"transposed note", 1, 0, 0, {51, 7, 0, 0, 0}},
      {"drums are not transposed", 1, 1, 3, {49, 6, 0x4C, 2, 0x30}},
  };
  for (const auto& k : cases) {
    const xmw::Cell& got = cell(c, k.pattern, k.row, k.channel);
    EXPECT_EQ(got.note, k.expected.note) << k.what;
    EXPECT_EQ(got.instrument, k.expected.instrument) << k.what;
    EXPECT_EQ(got.volume, k.expected.volume) << k.what;
    EXPECT_EQ(got.effect, k.expected.effect) << k.what;
    EXPECT_EQ(got.param, k.expected.param) << k.what;
  }
}

TEST(Score, MistakesAreRefusedWithTheirLine) {
  static const struct {
    const char* body;
    int line;  // within the body, counted from 1
    const char* message;
  } cases[] = {
      {"section a rows 64 bar 16\n 1: | C4w | C4h | C4w C4w |\nend\n", 2, "has 8 rows, not 16"},
      {"section a rows 64 bar 16\n 1: C4w C4w C4w\nend\n", 2, "track has 48 rows"},
      {"section a rows 64 bar 16\n 1: C4w C4w C4w C4w C4q\nend\n", 2, "longer than the section"},
      {"section a rows 64 bar 16\n 1: C4w:047+0:047 C4w C4w C4w\nend\n", 2, "two effects on row 0"},
      {"section a rows 64 bar 16\n 4: (X...............)x4\nend\n", 2, "unknown drum 'X'"},
      {"section a rows 64 bar 16\n 1: $nothing\nend\n", 2, "unknown macro $nothing"},
      {"section a rows 60 bar 16\nend\n", 1, "multiple of 64"},
      {"section a rows 64 bar 16\n 1: H4w\nend\n", 2, "bad note 'H4w'"},
      {"section a rows 99999999999 bar 16\nend\n", 1, "number too large"},
      {"section a rows 64 bar 16\n 1: (C4s)x100000\nend\n", 2, "more than 256 repeats"},
      {"section a rows 64 bar 16\n 1: C4w C4w C4w C4w\nend\norder a b\n", 4, "unknown section b"},
      {"section a rows 64 bar 16\n 1: C4w:04 C4w C4w C4w\nend\n", 2, "short effect"},
      {"section a rows 64 bar 16\n 1: C4w:047 C4w C4w C4w\n 2: C4w C4w C4w C4w\n 3: C4w:047 C4w C4w C4w\n"
       " 4: K...............(................)x3\n ctl: 0:F06 0:F06\nend\n", 6, "no free effect column"},
  };
  const int base_lines = 6;
  for (const auto& k : cases) {
    try {
      // The order line goes after the body, so it moves no line number.
      build(std::string(base) + k.body + "order a\n");
      // Reached only if nothing was thrown; the loop then goes on to the remaining cases.
      ADD_FAILURE() << "accepted: " << k.body;
    } catch (const score::Error& e) {
      EXPECT_EQ(e.line, base_lines + k.line) << k.body;
      // Looks for a fragment, so the wording around it may change freely.
      EXPECT_NE(std::string(e.what()).find(k.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
