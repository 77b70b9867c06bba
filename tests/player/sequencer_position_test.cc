// The tick clock: how rows and orders follow each other, the restart
// position, patterns without cells, rows beyond a pattern, the end of a song
// that does not loop, and jumps requested from another thread.
#include <atomic>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "player/sequencer/sequencer.h"
#include "tests/player/sequencer_song.h"

namespace {

using xm::Module;
using xm_test::DirectSong;

struct Position {
  int order;
  int row;
  bool operator==(const Position&) const = default;
};

std::string describe(const std::vector<Position>& ps) {
  std::ostringstream s;
  for (const Position& p : ps) s << "(" << p.order << "," << p.row << ")";
  return s.str();
}

// The position of every row start among the next `ticks` ticks.
std::vector<Position> row_starts(Module& m, int ticks, bool no_loop = false) {
  std::vector<Position> starts;
  for (int i = 0; i < ticks; ++i) {
    bool first_tick = m.tick == 0;
    if (xm::sequencer_tick(m, no_loop) == xm::SONG_ENDED) break;
    if (first_tick) starts.push_back({m.current_order, m.current_row});
  }
  return starts;
}

struct PatternSpec {
  uint16_t rows;
  bool with_cells;
};

DirectSong make_song(const std::vector<PatternSpec>& patterns, std::vector<uint8_t> orders, int speed,
                     uint16_t restart = 0) {
  DirectSong song(2);
  for (const PatternSpec& p : patterns) {
    if (p.with_cells) song.add_pattern(p.rows);
    else song.add_pattern_without_cells(p.rows);
  }
  song.orders = std::move(orders);
  song.speed = speed;
  song.restart_position = restart;
  return song;
}

TEST(SequencerPosition, RowsAndOrdersFollowTheOrderTable) {
  static const struct {
    const char* name;
    std::vector<PatternSpec> patterns;
    std::vector<uint8_t> orders;
    int speed;
    uint16_t restart;
    int ticks;
    std::vector<Position> expected;
  } cases[] = {
      {"rows then next order, then back to order 0", {{2, true}, {3, true}}, {0, 1}, 3, 0, 21,
       {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {1, 2}, {0, 0}, {0, 1}}},
      {"an order table that repeats a pattern", {{1, true}, {2, true}}, {1, 0, 1}, 1, 0, 6,
       {{0, 0}, {0, 1}, {1, 0}, {2, 0}, {2, 1}, {0, 0}}},
      {"speed 0 plays one row per tick", {{3, true}}, {0}, 0, 0, 4, {{0, 0}, {0, 1}, {0, 2}, {0, 0}}},
      {"restart position", {{1, true}}, {0, 0, 0}, 1, 1, 6, {{0, 0}, {1, 0}, {2, 0}, {1, 0}, {2, 0}, {1, 0}}},
      {"restart position at song length loops to 0", {{1, true}}, {0, 0, 0}, 1, 3, 5,
       {{0, 0}, {1, 0}, {2, 0}, {0, 0}, {1, 0}}},
      {"pattern without cells lasts its rows", {{3, false}, {1, true}}, {0, 1}, 2, 0, 10,
       {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {0, 0}}},
      {"pattern without cells of 0 rows lasts one row", {{0, false}, {1, true}}, {0, 1}, 1, 0, 3,
       {{0, 0}, {1, 0}, {0, 0}}},
      {"pattern without cells of 32,768 rows lasts one row", {{32768, false}, {1, true}}, {0, 1}, 1, 0, 3,
       {{0, 0}, {1, 0}, {0, 0}}},
  };
  for (const auto& c : cases) {
    DirectSong song = make_song(c.patterns, c.orders, c.speed, c.restart);
    Module m;
    song.load(m);
    std::vector<Position> got = row_starts(m, c.ticks);
    EXPECT_EQ(got, c.expected) << c.name << ": got " << describe(got);
  }
}

TEST(SequencerPosition, TickReturnsTheTickLengthAfterTheTick) {
  DirectSong song = make_song({{4, true}}, {0}, 2);
  song.bpm = 125;
  song.cell(0, 1, 0) = {0, 0, 0, 15, 250};  // F with 250: tempo 250 from this row's tick on
  Module m;
  song.load(m);
  EXPECT_EQ(xm::sequencer_tick(m, false), 960u) << "row 0, tick 0";
  EXPECT_EQ(xm::sequencer_tick(m, false), 960u) << "row 0, tick 1";
  EXPECT_EQ(xm::sequencer_tick(m, false), 480u) << "row 1 sets the tempo on its first tick";
}

// A pattern without cells leaves every channel and voice exactly as it was.
TEST(SequencerPosition, PatternWithoutCellsTouchesNoChannel) {
  DirectSong song = make_song({{2, false}}, {0}, 3);
  Module m;
  song.load(m);
  for (uint32_t c = 0; c < m.channel_count; ++c) {
    m.channels[c].volume = 77;
    m.channels[c].update_flags = 0x55;
    m.channels[c].released = 1;
    m.channels[c].fade_volume = 1000;
    m.voices[2 * c].final_volume = 33;
  }
  row_starts(m, 6);
  for (uint32_t c = 0; c < m.channel_count; ++c) {
    EXPECT_EQ(m.channels[c].volume, 77) << "channel " << c;
    EXPECT_EQ(m.channels[c].update_flags, 0x55) << "channel " << c;
    EXPECT_EQ(m.channels[c].fade_volume, 1000) << "channel " << c << ": no fade-out step";
    EXPECT_EQ(m.voices[2 * c].final_volume, 33) << "channel " << c;
  }
}

// A break or loop can name a row the pattern does not have: it plays as an
// empty row (nothing read past the cells) and the next order follows.
TEST(SequencerPosition, RowBeyondThePatternPlaysEmpty) {
  DirectSong song = make_song({{4, true}, {2, true}}, {0, 1}, 1);
  int instrument = song.add_instrument({100, 200, 300});
  for (int row = 0; row < 4; ++row) {
    for (uint32_t c = 0; c < song.channels; ++c) song.cell(0, row, c) = {49, uint8_t(instrument), 0, 0, 0};
  }
  Module m;
  song.load(m);
  m.next_row = 4;  // as a pattern break to row 4 would leave it
  xm::sequencer_tick(m, false);
  EXPECT_EQ(m.current_row, 4);
  for (uint32_t c = 0; c < m.channel_count; ++c) {
    EXPECT_EQ(m.channels[c].update_flags & xm::UPD_TRIGGER, 0) << "channel " << c << ": no note read";
    EXPECT_EQ(m.channels[c].fade_volume, 0) << "channel " << c << ": no instrument read";
    EXPECT_EQ(m.channels[c].update_flags & (xm::UPD_PITCH | xm::UPD_VOLUME), xm::UPD_PITCH | xm::UPD_VOLUME)
        << "channel " << c << ": otherwise a normal row";
  }
  EXPECT_EQ(m.next_order, 1);
  EXPECT_EQ(m.next_row, 0);

  // Later ticks of such a row read no cells either.
  DirectSong slow = make_song({{1, true}}, {0}, 3);
  Module m2;
  slow.load(m2);
  m2.next_row = 200;
  EXPECT_EQ(row_starts(m2, 6), (std::vector<Position>{{0, 200}, {0, 0}}));
}

// Without looping, the last row plays all its ticks; the song ends at the row
// start that would follow it, unless that row or a jump chose a position.
TEST(SequencerPosition, SongWithoutLoopEndsAfterItsLastRow) {
  static const struct {
    const char* name;
    xm::Cell last_row_cell;
    int jump_after_ticks;  // -1: no jump request
    int expected_ticks;    // ticks before the end is reported; -1: not within the limit
  } cases[] = {
      {"last row heard whole", {}, -1, 6},
      {"position jump on the last row", {0, 0, 0, 11, 0}, -1, -1},
      {"pattern break on the last row", {0, 0, 0, 13, 0}, -1, -1},
      {"jump requested during the last row", {}, 4, 6 + 6},
      {"jump requested during an earlier row: taken there", {}, 1, 3 + 6},
  };
  constexpr int LIMIT = 30;
  for (const auto& c : cases) {
    DirectSong song = make_song({{2, true}}, {0}, 3);
    song.cell(0, 1, 1) = c.last_row_cell;
    Module m;
    song.load(m);
    int ticks = 0;
    while (ticks < LIMIT) {
      if (ticks == c.jump_after_ticks) m.jump_request.store(0);
      if (xm::sequencer_tick(m, true) == xm::SONG_ENDED) break;
      ++ticks;
    }
    EXPECT_EQ(ticks, c.expected_ticks < 0 ? LIMIT : c.expected_ticks) << c.name;
    if (c.expected_ticks >= 0) {
      EXPECT_EQ(xm::sequencer_tick(m, true), xm::SONG_ENDED) << c.name << ": stays ended";
      EXPECT_EQ(m.current_row, 1) << c.name << ": the last row stays the position";
    }
  }
}

TEST(SequencerPosition, JumpRequestIsTakenAtTheNextRowStart) {
  static const struct {
    const char* name;
    uint32_t request;
    xm::Cell cell;  // on the row during which the jump is requested
    Position expected;
  } cases[] = {
      {"to an order", 2, {}, {2, 0}},
      {"beyond the song length goes to order 0", 3, {}, {0, 0}},
      {"only the low 16 bits count", 0x10001, {}, {1, 0}},
      {"overrides a pattern break on the row", 2, {0, 0, 0, 13, 0x01}, {2, 0}},
  };
  for (const auto& c : cases) {
    DirectSong song = make_song({{4, true}}, {0, 0, 0}, 3);
    song.cell(0, 1, 0) = c.cell;
    Module m;
    song.load(m);
    row_starts(m, 4);  // row 0 and the first tick of row 1
    m.jump_request.store(c.request);
    EXPECT_EQ(row_starts(m, 2), std::vector<Position>{}) << c.name << ": row 1 plays to its end";
    EXPECT_EQ(row_starts(m, 1), std::vector<Position>{c.expected}) << c.name;
    EXPECT_EQ(m.jump_request.load(), xm::NO_JUMP_REQUEST) << c.name << ": taken once";
  }
}

// Another thread keeps requesting order 2 while the song plays: every row
// start is either the natural next row or row 0 of order 2, never a mix.
TEST(SequencerPosition, JumpFromAnotherThreadIsTakenWhole) {
  DirectSong song = make_song({{4, true}}, {0, 0, 0}, 1);
  Module m;
  song.load(m);
  std::atomic<bool> started{false};
  std::atomic<bool> done{false};
  std::thread requester([&] {
    started.store(true);
    while (!done.load()) {
      m.jump_request.store(2);
      std::this_thread::yield();
    }
  });
  while (!started.load()) std::this_thread::yield();
  xm::sequencer_tick(m, false);
  Position previous{m.current_order, m.current_row};
  std::string wrong;
  int jumps = 0;
  // At least 200,000 ticks, and on until a jump has been seen: on a loaded
  // machine the requester may not run at all within the first ones.
  for (uint64_t i = 0; (i < 200000 || jumps == 0) && wrong.empty(); ++i) {
    xm::sequencer_tick(m, false);
    Position now{m.current_order, m.current_row};
    Position natural = previous.row < 3 ? Position{previous.order, previous.row + 1}
                                        : Position{(previous.order + 1) % 3, 0};
    if (now == Position{2, 0} && !(now == natural)) ++jumps;
    else if (!(now == natural)) wrong = "tick " + std::to_string(i) + ": " + describe({now});
    previous = now;
  }
  done.store(true);
  requester.join();
  EXPECT_EQ(wrong, "");
  EXPECT_GT(jumps, 0);
}

}  // namespace
