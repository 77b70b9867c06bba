// What xmplay says on its standard streams besides its results: one-line
// errors on standard error, and whether standard output took what was written.
#pragma once

#include <string>

namespace xmplay {

// Prints "xmplay: <name>: <reason>" on standard error, with control
// characters in both shown as escapes (names come from the command line).
void report(const std::string& name, const std::string& reason);

// Flushes standard output. When it cannot take the text (a full disk, a
// closed descriptor) says so on standard error, once per run, and returns false.
bool flush_standard_output();

}  // namespace xmplay
