// The console shows what xmplay prints in the code page its strings are in: UTF-8 where the
// application manifest made that the ANSI code page (file names come from the command line in it).
#include <windows.h>

namespace xmplay {

namespace {

struct ConsoleCodePage {
  ConsoleCodePage() {
    if (GetACP() != CP_UTF8) return;  // an older system: ANSI both ways, as the console expects
    UINT current = GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) saved = current;
  }
  // The console outlives us: give it back to the shell as it was.
  ~ConsoleCodePage() {
    if (saved != 0) SetConsoleOutputCP(saved);
  }
  UINT saved = 0;
};

const ConsoleCodePage console_code_page;

}  // namespace

}  // namespace xmplay
