// CP437 names into UTF-8, escapes for control characters, cutting by columns.
#include "tools/xmplay/display_text.h"

#include <cstdio>

namespace xmplay {

namespace {

// The characters of CP437 0x80..0xFF.
constexpr uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Turns module names and arbitrary text into UTF-8 fit for a terminal. name_text maps each stored
// byte through the CP437 table and append_utf8, while terminal_text walks its input one
// utf8_sequence at a time and either copies the sequence or passes its bytes to append_escape.
// cut_to_columns works apart from both and counts characters by their lead bytes. No state is kept
// between calls.
void append_utf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | code >> 6);
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // Three bytes reach U+FFFF, enough for the table, whose largest entry U+25A0 becomes E2 96 A0.
    out += static_cast<char>(0xE0 | code >> 12);
    out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The length of the valid UTF-8 sequence at text[at] (shortest form, no
// surrogates, at most U+10FFFF) and its code point; 0 when it is not one.
size_t utf8_sequence(std::string_view text, size_t at, uint32_t* code) {
  auto c = static_cast<unsigned char>(text[at]);
  size_t length;
  // least is the smallest code point that needs the chosen length; anything below it was coded too
  // long.
  uint32_t value, least;
  if (c < 0x80) {
    *code = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    length = 2, value = c & 0x1Fu, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, value = c & 0x0Fu, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, value = c & 0x07u, least = 0x10000;
  } else {
    // A continuation byte, or one from 0xF8 up, cannot begin a sequence.
    return 0;
  }
  // Must precede the loop, which reads length - 1 bytes past the lead byte.
  if (text.size() - at < length) return 0;
  for (size_t i = 1; i < length; ++i) {
    auto next = static_cast<unsigned char>(text[at + i]);
    if (!is_continuation(next)) return 0;
    value = value << 6 | (next & 0x3Fu);
  }
  // C0 AF would decode to 0x2F, below its least of 0x80, and ED A0 80 to the surrogate U+D800;
  // both are refused.
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

void append_escape(std::string& out, unsigned char c) {
  switch (c) {
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: break;
  }
  char text[8];
  // The unsigned parameter keeps a byte such as 0x9B at two hex digits, so four characters and the
  // terminator fit in the buffer.
  std::snprintf(text, sizeof text, "\\x%02x", c);
  out += text;
}

}  // namespace

std::string name_text(const uint8_t* bytes, size_t byte_count) {
  std::string text;
  for (size_t i = 0; i < byte_count; ++i) {
    uint8_t c = bytes[i];
    if (c < 0x20 || c == 0x7F) {
      text += ' ';
    } else if (c < 0x80) {
      text += static_cast<char>(c);
    } else {
      append_utf8(text, CP437_HIGH[c - 0x80]);
    }
  }
  // For an empty or all-blank name the search returns npos, and npos + 1 wraps to 0, so the whole
  // text is erased.
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string terminal_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    uint32_t code = 0;
    size_t length = utf8_sequence(text, at, &code);
    bool control = code < 0x20 || (code >= 0x7F && code <= 0x9F);
    // Tested before control: a failed decode leaves code at 0, which counts as a control, and
    // advancing by a length of 0 would loop forever.
    if (length == 0) {
      append_escape(out, static_cast<unsigned char>(text[at]));
      // Only one byte is given up, so decoding starts afresh at the next: E2 41 shows as "\xe2A".
      ++at;
      continue;
    }
    if (control) {
      // C1 controls (U+0080..U+009F) are escaped byte by byte: some terminals act on them.
      for (size_t i = 0; i < length; ++i) append_escape(out, static_cast<unsigned char>(text[at + i]));
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  return out;
}

std::string cut_to_columns(std::string_view text, size_t columns) {
  size_t at = 0;
  for (size_t shown = 0; at < text.size(); ++shown) {
    if (shown == columns) break;
    // Steps over the lead byte and then its continuation bytes, so the cut falls between
    // characters. "aéb" cut to 2 columns keeps 3 bytes; 0 columns gives an empty string.
    ++at;
    while (at < text.size() && is_continuation(static_cast<unsigned char>(text[at]))) ++at;
  }
  return std::string(text.substr(0, at));
}

}  // namespace xmplay
