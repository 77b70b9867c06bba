// Standard input and output in binary mode from the start, so that a WAV or raw render written to
// standard output gets no CR before each LF byte, and a module read from standard input arrives whole.
#include <fcntl.h>
#include <io.h>

#include <cstdio>

namespace xmplay {

namespace {

struct BinaryStdio {
  BinaryStdio() {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
  }
};

const BinaryStdio binary_stdio;

}  // namespace

}  // namespace xmplay
