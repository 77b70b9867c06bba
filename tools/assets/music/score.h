// The score language of the demo's music: a readable text score compiled into
// XM patterns and an order table.
//
// A score is a list of directives, one per line; '#' after a blank starts a
// comment:
//
//   title "Merry Xmas"                 module name
//   voice 1 instrument 7 [every :A01]  channel 1 plays instrument 7; the effect
//                                      after `every` fills the effect column of
//                                      every row of its notes that has none
//   voice 4 kit                        channel 4 plays the drum kit
//   kit K C-3 i6 vs6 :230 / :EC2       drum K: its first row, then one entry per
//                                      following row, used while the track rests;
//                                      v60 sets the volume, vs6 slides it down
//   define NAME tokens...              $NAME in a track stands for the tokens
//   section NAME rows 256 bar 16       a stretch of 64-row patterns ...
//     1: | D4q B4q A4q G4q | ...       ... with the track of channel 1; a line that
//        | E4w | ...                   names no channel continues the track above
//     4: (K.h.S.h.)x4                  kit tracks take one character per row
//     ctl: 0:F06 0:G40                 song-wide effects: row and effect
//   end
//   section NAME from OTHER transpose 2  a copy of OTHER, notes moved by semitones
//   order NAME NAME ...                the sections in playing order
//
// Note tokens: pitch, duration, modifiers. Pitch: C4, F#4, Bb3 (XM octaves,
// C4 = middle C), `r` (key off), `_` (nothing), `~` (tie: the note sounds on).
// Duration in rows: w 16, h 8, q 4, e 2, s 1, each may be dotted, and they add
// up (`hq` is 12). Modifiers: v48 set volume, fd2 fine volume slide down, @6
// instrument, d3 note delay, :XYY effect on the first row, *:XYY on every row,
// >:XYY on every row but the first, +N:XYY on row N of the note, *fd2 fine
// slide on every row. A lone v28 sets the volume of the notes that follow in
// the track. Effects are written as in a tracker: a type digit or
// letter and two hex digits (047 arpeggio, 908 sample offset, EC2 note cut).
// `|` marks bar lines; the rows between two of them must make one bar.
// `(tokens)xN` repeats the tokens N times.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/module_writers/xm_writer.h"

namespace score {

constexpr int CHANNELS = 4;
constexpr int PATTERN_ROWS = 64;

struct Error : std::runtime_error {
  Error(int line, const std::string& what);
  int line;
};

struct Effect {
  uint8_t type = 0;
  uint8_t param = 0;
};

struct KitRow {
  uint8_t note = 0;
  uint8_t instrument = 0;
  int volume = -1;  // volume column byte; -1: left empty
  std::optional<Effect> effect;
};

struct Voice {
  int instrument = 0;  // 0: the channel is not used
  bool kit = false;
  std::optional<Effect> every;
};

struct Section {
  std::string name;
  int line = 0;
  int rows = 0;
  int bar = 16;
  int transpose = 0;
  std::map<int, std::string> tracks;  // channel 1..4 -> track text
  std::map<int, int> track_lines;      // channel -> line of its first text
  struct Control {
    int row;
    Effect effect;
    int line;
  };
  std::vector<Control> controls;
};

struct Score {
  std::string title;
  Voice voices[CHANNELS];
  std::map<char, std::vector<KitRow>> kit;
  std::map<std::string, std::string> macros;
  std::vector<Section> sections;
  std::vector<std::string> order;
  int order_line = 0;  // line of the first `order` directive
};

// Parses score text; throws Error naming the line.
Score parse(const std::string& text);

struct Compiled {
  std::vector<xmw::Pattern> patterns;
  std::vector<uint8_t> orders;
};

// Turns every section into 64-row patterns (identical ones shared) and the
// order list into the order table; throws Error naming the line.
Compiled compile(const Score& score);

}  // namespace score
