// Text made fit for the terminal: names stored in a module decoded from the
// DOS code page, and untrusted text (file names, arguments) with its control
// characters shown as escapes instead of acted on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xmplay {

// A name as a module stores it (song, instrument or sample name), in UTF-8.
// The bytes are CP437, the code page of the DOS trackers that wrote the
// format, so 0x80..0xFF become their CP437 characters; control characters
// (0x00..0x1F, 0x7F) become spaces, and trailing spaces are dropped.
std::string name_text(const uint8_t* bytes, size_t byte_count);

// Untrusted text safe to print: C0 and C1 control characters and DEL show as
// escapes ("\n", "\t", "\r", "\x1b", "\xc2\x9b"), as does every byte that is
// not part of valid UTF-8; everything else, backslashes included, is kept.
std::string terminal_text(std::string_view text);

// The first `columns` characters of UTF-8 text, one column each, never cut
// inside a character.
std::string cut_to_columns(std::string_view text, size_t columns);

}  // namespace xmplay
