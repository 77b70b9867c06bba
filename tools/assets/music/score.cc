// Parser and compiler of the music score language (see score.h).
#include "tools/assets/music/score.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace score {

// Turns score text into XM patterns in two stages. parse sorts the lines into a Score but keeps
// track text raw; compile expands and checks a track only when the order first names its section,
// so errors in the tracks of an unplayed section stay unreported. Each section is laid out on a
// Grid of rows by channels, which refuses to overwrite a note, volume or explicit effect, and is
// then cut into 64-row patterns. Errors carry the score line they refer to, which is why line
// numbers are stored along with tracks, controls and orders.
Error::Error(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line(line) {}

namespace {

// Splits at any run of white space and yields no empty words, so callers may read the first
// character of a word without a length check.
std::vector<std::string> split_words(const std::string& s) {
  std::istringstream in(s);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// A comment starts with '#' at the start of a line or after a blank, so that
// sharps such as F#4 stay notes.
std::string strip_comment(const std::string& raw) {
  for (size_t i = 0; i < raw.size(); ++i)
    if (raw[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(raw[i - 1])))) return raw.substr(0, i);
  return raw;
}

// Takes digits only, so a sign has to be handled by the caller. The limit of six digits keeps the
// value within an int, and std::stoi cannot overflow.
int to_int(const std::string& s, int line) {
  if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
    throw Error(line, "expected a number, got '" + s + "'");
  if (s.size() > 6) throw Error(line, "number too large: '" + s + "'");
  return std::stoi(s);
}

// Only capital letters count as hex digits: "EC2" is an effect, "Ec2" is rejected.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "EC2" -> effect 14, parameter 0xC2; the type is a digit or a letter A..Z.
Effect parse_effect(const std::string& s, int line) {
  if (s.size() != 3) throw Error(line, "effect must be three characters: '" + s + "'");
  Effect e;
  char t = s[0];
  if (t >= '0' && t <= '9') e.type = static_cast<uint8_t>(t - '0');
  else if (t >= 'A' && t <= 'Z') e.type = static_cast<uint8_t>(t - 'A' + 10);
  else throw Error(line, "bad effect type in '" + s + "'");
  int hi = hex_digit(s[1]), lo = hex_digit(s[2]);
  if (hi < 0 || lo < 0) throw Error(line, "bad effect parameter in '" + s + "'");
  e.param = static_cast<uint8_t>(hi * 16 + lo);
  return e;
}

// "C-4", "C4", "F#3", "Bb2" -> XM note 1..96 (C-0 is 1); -1 when s is no pitch.
int parse_pitch(const std::string& s, size_t& used) {
  // The letters start at A but an octave starts at C, so A and B hold the highest values. C4 gives
  // 0 + 12 * 4 + 1 = 49 and Bb3 gives 11 - 1 + 36 + 1 = 47.
  static const int semitone[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.empty() || s[0] < 'A' || s[0] > 'G') return -1;
  int n = semitone[s[0] - 'A'];
  size_t i = 1;
  if (i < s.size() && s[i] == '#') { n += 1; ++i; }
  else if (i < s.size() && s[i] == 'b') { n -= 1; ++i; }
  else if (i < s.size() && s[i] == '-') { ++i; }
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return -1;
  n += 12 * (s[i] - '0');
  // Only one octave digit is read, and the caller goes on from here: "F#4q" sets used to 3, where
  // the duration starts. When the result is -1, used is left untouched.
  used = i + 1;
  return n + 1;
}

// Replaces $NAME by its definition and (tokens)xN by N copies of the tokens.
std::string expand(std::string text, const std::map<std::string, std::string>& macros, int line) {
  // Each round replaces the first macro and searches again from the start, so definitions may use
  // other macros. The counter counts replacements, not levels: 1001 are allowed per text, which
  // also stops a macro that contains itself.
  for (int depth = 0;; ++depth) {
    size_t at = text.find('$');
    if (at == std::string::npos) break;
    if (depth > 1000) throw Error(line, "macros nest too deeply");
    size_t end = at + 1;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_')) ++end;
    std::string name = text.substr(at + 1, end - at - 1);
    auto m = macros.find(name);
    if (m == macros.end()) throw Error(line, "unknown macro $" + name);
    // The blanks keep the definition from running into the tokens on either side.
    text = text.substr(0, at) + " " + m->second + " " + text.substr(end);
  }
  for (;;) {
    // The first ')' and the nearest '(' before it enclose no other pair, so nested repeats unroll
    // from the inside out. "((K.)x2S)x2" first becomes "( K.  K. S)x2" and then two copies of that
    // body. Macros are already replaced, so their repeats unroll here too.
    size_t close = text.find(')');
    if (close == std::string::npos) break;
    size_t open = text.rfind('(', close);
    if (open == std::string::npos) throw Error(line, "')' without '('");
    size_t i = close + 1;
    if (i >= text.size() || text[i] != 'x') throw Error(line, "')' must be followed by xN");
    size_t digits = i + 1;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    // All digits after the x belong to the count, so a drum named by a digit needs a blank before
    // it. A missing count throws in to_int, and a count of 0 drops the tokens.
    int count = to_int(text.substr(i + 1, digits - i - 1), line);
    if (count > 256) throw Error(line, "more than 256 repeats");
    std::string body = text.substr(open + 1, close - open - 1), copies;
    for (int k = 0; k < count; ++k) copies += " " + body + " ";
    text = text.substr(0, open) + copies + text.substr(digits);
  }
  if (text.find('(') != std::string::npos) throw Error(line, "'(' without ')'");
  return text;
}

// One row of a kit entry: "C-4 i6 v60 :230", ":EC2" or "v0".
KitRow parse_kit_row(const std::vector<std::string>& words, int line) {
  // A row without words stays empty, so two slashes in a row leave one row of the drum untouched.
  KitRow row;
  for (const std::string& w : words) {
    size_t used = 0;
    int note = parse_pitch(w, used);
    // The pitch must use up the whole word. In the tests that follow, "vs" has to come before the
    // plain 'v', which would otherwise take it. Volumes become XM volume-column bytes, clamped
    // rather than rejected: v48 is 0x10 + 48 = 0x40, vs6 is 0x66.
    if (note > 0 && used == w.size()) row.note = static_cast<uint8_t>(note);
    else if (w[0] == 'i') row.instrument = static_cast<uint8_t>(to_int(w.substr(1), line));
    else if (w.compare(0, 2, "vs") == 0) row.volume = 0x60 + std::min(to_int(w.substr(2), line), 15);
    else if (w[0] == 'v') row.volume = 0x10 + std::min(to_int(w.substr(1), line), 64);
    else if (w[0] == ':') row.effect = parse_effect(w.substr(1), line);
    else throw Error(line, "bad kit field '" + w + "'");
  }
  return row;
}

}  // namespace

// Works line by line with one piece of state, the open section. While it is set, lines are read as
// track text, controls or `end`, and directives are not recognised.
Score parse(const std::string& text) {
  Score s;
  std::istringstream in(text);
  std::string raw;
  int line = 0;
  Section* open = nullptr;
  int last_channel = 0;  // a line inside a section that names no channel continues this one
  while (std::getline(in, raw)) {
    ++line;
    std::string body = strip_comment(raw);
    std::vector<std::string> w = split_words(body);
    if (w.empty()) continue;
    if (open) {
      if (w[0] == "end") {
        if (w.size() != 1) throw Error(line, "'end' stands alone");
        open = nullptr;
      } else if (w[0] == "ctl:") {
        for (size_t i = 1; i < w.size(); ++i) {
          size_t colon = w[i].find(':');
          if (colon == std::string::npos) throw Error(line, "control must be ROW:EFFECT");
          int row = to_int(w[i].substr(0, colon), line);
          // Control rows count from the start of the section, not of a pattern: in a 256-row
          // section, row 64 is the first row of its second pattern.
          if (row >= open->rows) throw Error(line, "control row beyond the section");
          open->controls.push_back({row, parse_effect(w[i].substr(colon + 1), line), line});
        }
      } else if (w[0].size() == 2 && w[0][1] == ':' && w[0][0] >= '1' && w[0][0] <= '0' + CHANNELS) {
        int channel = w[0][0] - '0';
        std::string track = body.substr(body.find(':') + 1);
        // This must come before the += below, which creates the track entry. The line of the first
        // text is kept, so errors in a track name that line even if the cause is in a
        // continuation.
        if (!open->tracks.count(channel)) open->track_lines[channel] = line;
        // Text for a channel named again is appended. The blanks stop the last token of one line
        // from joining the first of the next.
        open->tracks[channel] += " " + track + " ";
        last_channel = channel;
      } else if (last_channel) {
        open->tracks[last_channel] += " " + body + " ";
      } else {
        throw Error(line, "expected a track, 'ctl:' or 'end' inside a section");
      }
      continue;
    }
    const std::string& d = w[0];
    if (d == "title") {
      // The title runs from the first quote to the last, so quotes between them are kept.
      size_t q1 = body.find('"'), q2 = body.rfind('"');
      if (q1 == std::string::npos || q2 == q1) throw Error(line, "title needs quotes");
      s.title = body.substr(q1 + 1, q2 - q1 - 1);
    } else if (d == "voice") {
      if (w.size() < 3) throw Error(line, "voice N instrument I | voice N kit");
      int ch = to_int(w[1], line);
      if (ch < 1 || ch > CHANNELS) throw Error(line, "no such channel");
      Voice& v = s.voices[ch - 1];
      if (w[2] == "kit" && w.size() == 3) {
        v.kit = true;
      } else if (w[2] == "instrument" && w.size() >= 4) {
        v.instrument = to_int(w[3], line);
        if (w.size() == 6 && w[4] == "every" && w[5][0] == ':') v.every = parse_effect(w[5].substr(1), line);
        else if (w.size() != 4) throw Error(line, "voice N instrument I [every :XYY]");
      } else {
        throw Error(line, "voice N instrument I | voice N kit");
      }
    } else if (d == "kit") {
      if (w.size() < 3 || w[1].size() != 1) throw Error(line, "kit C rows...");
      char c = w[1][0];
      // These characters already have a meaning in a kit track: rest, bar line, repeat group and
      // the x of xN.
      if (c == '.' || c == '|' || c == '(' || c == ')' || c == 'x')
        throw Error(line, "that character cannot name a drum");
      std::vector<KitRow> rows;
      std::vector<std::string> fields;
      // The loop runs one step past the last word so that the final row is stored like those ended
      // by a slash. "C-3 i6 vs6 :230 / :EC2" gives two rows, the second holding only an effect.
      for (size_t i = 2; i <= w.size(); ++i) {
        if (i == w.size() || w[i] == "/") {
          rows.push_back(parse_kit_row(fields, line));
          fields.clear();
        } else {
          fields.push_back(w[i]);
        }
      }
      // At least one word follows the drum's name here, so rows[0] exists.
      if (rows[0].note == 0 || rows[0].instrument == 0) throw Error(line, "a drum starts with a note and an instrument");
      s.kit[c] = rows;
    } else if (d == "define") {
      if (w.size() < 3) throw Error(line, "define NAME tokens...");
      // The search starts behind the six letters of "define"; otherwise a macro named "e" would be
      // found inside the keyword.
      size_t name_at = body.find(w[1], body.find("define") + 6);
      // The text is stored unexpanded and looked up only by compile, so a macro may be used above
      // its definition, and a later definition of the same name applies to the whole score.
      s.macros[w[1]] = body.substr(name_at + w[1].size());
    } else if (d == "section") {
      if (w.size() < 2) throw Error(line, "section NAME ...");
      for (const Section& other : s.sections)
        if (other.name == w[1]) throw Error(line, "section " + w[1] + " defined twice");
      // Without this reset, a first line that names no channel would continue the channel used
      // last in the previous section.
      last_channel = 0;
      Section sec;
      sec.name = w[1];
      sec.line = line;
      if (w.size() >= 4 && w[2] == "from") {
        // Only sections above this line can be copied.
        auto src = std::find_if(s.sections.begin(), s.sections.end(), [&](const Section& x) { return x.name == w[3]; });
        if (src == s.sections.end()) throw Error(line, "unknown section " + w[3]);
        // The assignment below overwrites every field, so the new name is saved first. Track and
        // control lines still point into the source section, where their text stands.
        std::string name = sec.name;
        sec = *src;
        sec.name = name;
        sec.line = line;
        if (w.size() == 6 && w[4] == "transpose") {
          std::string t = w[5];
          int sign = 1;
          if (t[0] == '-' || t[0] == '+') { sign = t[0] == '-' ? -1 : 1; t = t.substr(1); }
          // Adds to the transposition copied from the source: a copy moved by 3 of a copy moved by
          // 2 plays 5 semitones up. Kit tracks do not use the value.
          sec.transpose += sign * to_int(t, line);
        } else if (w.size() != 4) {
          throw Error(line, "section NAME from OTHER [transpose N]");
        }
        s.sections.push_back(sec);
        continue;
      }
      for (size_t i = 2; i + 1 < w.size(); i += 2) {
        if (w[i] == "rows") sec.rows = to_int(w[i + 1], line);
        else if (w[i] == "bar") sec.bar = to_int(w[i + 1], line);
        else throw Error(line, "unknown section field " + w[i]);
      }
      // This also rejects a section that gives no rows, since the field starts at 0. 256 rows make
      // four patterns.
      if (sec.rows <= 0 || sec.rows % PATTERN_ROWS) throw Error(line, "rows must be a multiple of 64");
      s.sections.push_back(sec);
      // The pointer stays valid because no section can be added to the vector until `end` clears
      // it.
      open = &s.sections.back();
    } else if (d == "order") {
      // Several order lines add up to one list. Names are looked up in compile, so an order may
      // stand above its sections.
      if (s.order.empty()) s.order_line = line;
      s.order.insert(s.order.end(), w.begin() + 1, w.end());
    } else {
      throw Error(line, "unknown directive " + d);
    }
  }
  if (open) throw Error(line, "section " + open->name + " has no 'end'");
  return s;
}

namespace {

// The flags are needed because effect type 0 is arpeggio, a real effect: the cell alone cannot
// tell it from an empty column. Notes need no flag, as they start at 1.
struct Slot {
  xmw::Cell cell;
  bool has_effect = false;
  bool default_effect = false;  // a voice's `every` effect, which controls may replace
  bool has_volume = false;
};

// Channels count from 0 here but from 1 in Section and in error messages. at() checks no bounds,
// so callers must keep rows below rows() and channels below CHANNELS.
class Grid {
 public:
  Grid(int rows, int line) : rows_(rows), line_(line), slots_(static_cast<size_t>(rows) * CHANNELS) {}

  // The line that errors name from now on.
  void set_line(int line) { line_ = line; }

  Slot& at(int row, int channel) { return slots_[static_cast<size_t>(row) * CHANNELS + channel]; }

  void note(int row, int ch, uint8_t n, uint8_t instrument) {
    Slot& s = at(row, ch);
    if (s.cell.note) throw Error(line_, "two notes on row " + std::to_string(row) + " of channel " + std::to_string(ch + 1));
    s.cell.note = n;
    s.cell.instrument = instrument;
  }

  void volume(int row, int ch, uint8_t byte) {
    Slot& s = at(row, ch);
    // The column holds one value, so a volume and a fine slide cannot share a row. After a lone
    // v28, "C4qfd2" throws, because the note's first row already carries the 28.
    if (s.has_volume) throw Error(line_, "two volume-column values on row " + std::to_string(row) + " of channel " + std::to_string(ch + 1));
    s.has_volume = true;
    s.cell.volume = byte;
  }

  // An explicit effect replaces a default one, a default gives way to whatever is there, and two
  // explicit effects throw.
  void effect(int row, int ch, Effect e, bool is_default = false) {
    Slot& s = at(row, ch);
    if (s.has_effect) {
      if (is_default) return;
      if (!s.default_effect)
        throw Error(line_, "two effects on row " + std::to_string(row) + " of channel " + std::to_string(ch + 1));
    }
    s.has_effect = true;
    s.default_effect = is_default;
    s.cell.effect = e.type;
    s.cell.param = e.param;
  }

  // A song-wide effect goes to the last channel whose effect column is free.
  void control(int row, Effect e) {
    for (int ch = CHANNELS - 1; ch >= 0; --ch) {
      Slot& s = at(row, ch);
      if (!s.has_effect || s.default_effect) {
        s.has_effect = true;
        // Clearing the mark makes the control count as explicit, so a second one on the same row
        // moves on. With free columns, "0:F06 0:G40" puts F06 in channel 4 and G40 in channel 3.
        s.default_effect = false;
        s.cell.effect = e.type;
        s.cell.param = e.param;
        return;
      }
    }
    throw Error(line_, "no free effect column for the control on row " + std::to_string(row));
  }

  int rows() const { return rows_; }

 private:
  int rows_;
  int line_;
  std::vector<Slot> slots_;
};

// Checks the distance between neighbouring bar lines. The first line only sets the starting point,
// so rows before it and after the last one are not measured. With bars of 16, marks at 0, 16, 16
// and 32 pass, while 0 followed by 12 throws.
class BarCheck {
 public:
  BarCheck(int bar, int line) : bar_(bar), line_(line) {}
  // A bar line repeated at the start of a continuation line marks nothing new.
  void mark(int pos) {
    if (pos == last_) return;
    if (last_ >= 0 && pos - last_ != bar_)
      throw Error(line_, "bar ending at row " + std::to_string(pos) + " has " + std::to_string(pos - last_) + " rows, not " + std::to_string(bar_));
    last_ = pos;
  }

 private:
  int bar_, line_, last_ = -1;
};

// Works in two passes: the first collects the hits and checks the length, the second writes the
// drums, since the row where a drum must stop is known only from the next hit.
void compile_kit_track(const Score& score, const std::string& text, int ch, const Section& sec, int line, Grid& g) {
  BarCheck bars(sec.bar, line);
  std::vector<std::pair<int, char>> hits;
  int pos = 0;
  for (char c : text) {
    if (std::isspace(static_cast<unsigned char>(c))) continue;
    if (c == '|') { bars.mark(pos); continue; }
    if (pos >= g.rows()) throw Error(line, "kit track longer than the section");
    if (c != '.') {
      if (!score.kit.count(c)) throw Error(line, std::string("unknown drum '") + c + "'");
      hits.push_back({pos, c});
    }
    ++pos;
  }
  if (pos != g.rows()) throw Error(line, "kit track has " + std::to_string(pos) + " rows, the section " + std::to_string(g.rows()));
  for (size_t h = 0; h < hits.size(); ++h) {
    // The next hit cuts off the rest of a drum. A three-row drum on row 4 with a hit on row 6
    // fills rows 4 and 5 and loses its third row, so the two never claim the same cell.
    int until = h + 1 < hits.size() ? hits[h + 1].first : g.rows();
    const std::vector<KitRow>& rows = score.kit.at(hits[h].second);
    for (size_t k = 0; k < rows.size() && hits[h].first + static_cast<int>(k) < until; ++k) {
      int row = hits[h].first + static_cast<int>(k);
      const KitRow& kr = rows[k];
      if (kr.note) g.note(row, ch, kr.note, kr.instrument);
      if (kr.volume >= 0) g.volume(row, ch, static_cast<uint8_t>(kr.volume));
      if (kr.effect) g.effect(row, ch, *kr.effect);
    }
  }
}

// Adds up duration letters from s[i] on and leaves i at the first other character, where the
// modifiers start. A dot lengthens only the letter before it: "hq." is 8 + 4 + 2 = 14.
int parse_duration(const std::string& s, size_t& i, int line) {
  int rows = 0;
  bool any = false;
  while (i < s.size()) {
    int r;
    switch (s[i]) {
      case 'w': r = 16; break;
      case 'h': r = 8; break;
      case 'q': r = 4; break;
      case 'e': r = 2; break;
      case 's': r = 1; break;
      default: r = 0;
    }
    if (!r) break;
    ++i;
    if (i < s.size() && s[i] == '.') {
      if (r == 1) throw Error(line, "a dotted sixteenth is no whole row");
      r += r / 2;
      ++i;
    }
    rows += r;
    any = true;
  }
  if (!any) throw Error(line, "missing duration in '" + s + "'");
  return rows;
}

// Handles one token at a time: reads pitch and duration, collects the modifiers, then writes the
// cells and moves pos on. Modifiers are collected first because the cells depend on them, as with
// the instrument of a portamento note.
void compile_note_track(const Voice& voice, const std::string& text, int ch, const Section& sec, int line, Grid& g) {
  BarCheck bars(sec.bar, line);
  std::string spaced;
  // Padding makes a bar line a word of its own even when written against a note.
  for (char c : text) spaced += c == '|' ? std::string(" | ") : std::string(1, c);
  int pos = 0;
  int track_volume = -1;
  for (const std::string& tok : split_words(spaced)) {
    if (tok == "|") { bars.mark(pos); continue; }
    if (tok.size() > 1 && tok[0] == 'v' && std::all_of(tok.begin() + 1, tok.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
      track_volume = to_int(tok.substr(1), line);
      if (track_volume > 64) throw Error(line, "volume above 64: '" + tok + "'");
      continue;
    }
    size_t i = 0;
    int note = 0;
    char kind = 'n';
    // None of these has a pitch. `_` and `~` both write no note and differ only in that the
    // voice's `every` effect runs on through `~`.
    if (tok[0] == 'r' || tok[0] == '_' || tok[0] == '~') {
      kind = tok[0];
      i = 1;
    } else {
      note = parse_pitch(tok, i);
      if (note < 0) throw Error(line, "bad note '" + tok + "'");
      // The range is checked after the transposition: C8 is 97 and too high as written, but 95 and
      // accepted in a copy moved down by 2.
      note += sec.transpose;
      if (note < 1 || note > 96) throw Error(line, "note out of range: '" + tok + "'");
    }
    int rows = parse_duration(tok, i, line);
    // Checked before any cell is written, as this keeps the row indices below within the grid.
    if (pos + rows > g.rows()) throw Error(line, "track longer than the section at '" + tok + "'");
    int instrument = voice.instrument;
    // The track volume applies to new notes only, so rests and ties leave the volume column free.
    // A v modifier on the token overrides it.
    int volume = kind == 'n' ? track_volume : -1;
    std::vector<std::pair<int, Effect>> effects;  // row offset, effect
    std::vector<std::pair<int, uint8_t>> vols;    // row offset, volume byte
    // Modifiers follow each other without separators, in any order; each branch must move i past
    // what it read.
    while (i < tok.size()) {
      auto number = [&](size_t from, size_t& to) {
        to = from;
        while (to < tok.size() && std::isdigit(static_cast<unsigned char>(tok[to]))) ++to;
        return to_int(tok.substr(from, to - from), line);
      };
      // Moves i itself, so the branches that call it do not.
      auto effect_at = [&](size_t from) {
        if (from + 3 > tok.size()) throw Error(line, "short effect in '" + tok + "'");
        i = from + 3;
        return parse_effect(tok.substr(from, 3), line);
      };
      size_t to;
      if (tok.compare(i, 3, "*fd") == 0) {
        int y = number(i + 3, to);
        for (int r = 0; r < rows; ++r) vols.push_back({r, static_cast<uint8_t>(0x80 + y)});
        i = to;
      } else if (tok.compare(i, 2, "fd") == 0) {
        vols.push_back({0, static_cast<uint8_t>(0x80 + number(i + 2, to))});
        i = to;
      } else if (tok[i] == 'v') {
        volume = number(i + 1, to);
        if (volume > 64) throw Error(line, "volume above 64 in '" + tok + "'");
        i = to;
      } else if (tok[i] == '@') {
        instrument = number(i + 1, to);
        i = to;
      } else if (tok[i] == 'd') {
        effects.push_back({0, Effect{14, static_cast<uint8_t>(0xD0 + number(i + 1, to))}});
        i = to;
      } else if (tok[i] == ':') {
        effects.push_back({0, effect_at(i + 1)});
      } else if (tok.compare(i, 2, "*:") == 0) {
        Effect e = effect_at(i + 2);
        for (int r = 0; r < rows; ++r) effects.push_back({r, e});
      } else if (tok.compare(i, 2, ">:") == 0) {
        Effect e = effect_at(i + 2);
        // Starts at 1 and leaves the first row free: "C4q:908>:A01" has 908 on row 0 and A01 on
        // rows 1 to 3.
        for (int r = 1; r < rows; ++r) effects.push_back({r, e});
      } else if (tok[i] == '+') {
        int r = number(i + 1, to);
        if (to >= tok.size() || tok[to] != ':') throw Error(line, "+N must be followed by :XYY");
        if (r >= rows) throw Error(line, "+N beyond the note in '" + tok + "'");
        effects.push_back({r, effect_at(to + 1)});
      } else {
        throw Error(line, "bad modifier in '" + tok + "'");
      }
    }
    bool porta = false;
    for (auto& [r, e] : effects)
      if (r == 0 && (e.type == 3 || e.type == 5)) porta = true;
    if (kind == 'n') {
      // A tone portamento keeps the sounding note: an instrument number would
      // restart its envelopes without starting the note.
      g.note(pos, ch, static_cast<uint8_t>(note), porta ? 0 : static_cast<uint8_t>(instrument));
    } else if (kind == 'r') {
      // 97 is the XM key-off note; it is not transposed.
      g.note(pos, ch, 97, 0);
    }
    if (volume >= 0) g.volume(pos, ch, static_cast<uint8_t>(0x10 + volume));
    for (auto& [r, b] : vols) g.volume(pos + r, ch, b);
    for (auto& [r, e] : effects) g.effect(pos + r, ch, e);
    // Defaults come after the explicit effects and fill only the rows those left free.
    if (voice.every && (kind == 'n' || kind == '~'))
      for (int r = 0; r < rows; ++r) g.effect(pos + r, ch, *voice.every, true);
    pos += rows;
  }
  if (pos != g.rows()) throw Error(line, "track has " + std::to_string(pos) + " rows, the section " + std::to_string(g.rows()));
}

// Channels are written in ascending order, and a track on a channel without kit or instrument
// throws.
Grid compile_section(const Score& score, const Section& sec) {
  Grid g(sec.rows, sec.line);
  for (auto& [ch, text] : sec.tracks) {
    const Voice& v = score.voices[ch - 1];
    int line = sec.track_lines.at(ch);
    g.set_line(line);
    std::string t = expand(text, score.macros, line);
    if (v.kit) compile_kit_track(score, t, ch - 1, sec, line, g);
    else if (v.instrument) compile_note_track(v, t, ch - 1, sec, line, g);
    else throw Error(line, "channel " + std::to_string(ch) + " has no voice");
  }
  // Controls come last because they take the columns the tracks left. Placed earlier, they would
  // collide with a track's own effect on the same row.
  for (const Section::Control& c : sec.controls) {
    g.set_line(c.line);
    g.control(c.row, c.effect);
  }
  return g;
}

}  // namespace

Compiled compile(const Score& score) {
  Compiled out;
  // Keeps the pattern numbers of each section compiled so far, so one that is played again only
  // repeats its numbers.
  std::map<std::string, std::vector<uint8_t>> section_patterns;
  for (const std::string& name : score.order) {
    auto sec = std::find_if(score.sections.begin(), score.sections.end(), [&](const Section& s) { return s.name == name; });
    if (sec == score.sections.end()) throw Error(score.order_line, "order names unknown section " + name);
    if (!section_patterns.count(name)) {
      Grid g = compile_section(score, *sec);
      std::vector<uint8_t>& numbers = section_patterns[name];
      for (int start = 0; start < g.rows(); start += PATTERN_ROWS) {
        xmw::Pattern p(PATTERN_ROWS, CHANNELS);
        for (int r = 0; r < PATTERN_ROWS; ++r)
          for (int ch = 0; ch < CHANNELS; ++ch) p.at(r, ch) = g.at(start + r, ch).cell;
        // Looks through the patterns of all sections, and the position found is the pattern's
        // number.
        auto same = std::find_if(out.patterns.begin(), out.patterns.end(), [&](const xmw::Pattern& q) {
          return std::equal(q.cells.begin(), q.cells.end(), p.cells.begin(), p.cells.end(), [](const xmw::Cell& a, const xmw::Cell& b) {
            return a.note == b.note && a.instrument == b.instrument && a.volume == b.volume && a.effect == b.effect && a.param == b.param;
          });
        });
        if (same != out.patterns.end()) {
          numbers.push_back(static_cast<uint8_t>(same - out.patterns.begin()));
        } else {
          // Numbers are stored in a byte, so 255 is the last that fits.
          if (out.patterns.size() >= 256) throw Error(sec->line, "more than 256 patterns");
          numbers.push_back(static_cast<uint8_t>(out.patterns.size()));
          out.patterns.push_back(std::move(p));
        }
      }
    }
    const std::vector<uint8_t>& numbers = section_patterns[name];
    // If A has patterns 0 and 1 and B has 2, the order "A B A" becomes 0 1 2 0 1.
    out.orders.insert(out.orders.end(), numbers.begin(), numbers.end());
  }
  if (out.orders.empty() || out.orders.size() > 256) throw Error(score.order_line, "the order table must hold 1..256 entries");
  return out;
}

}  // namespace score
