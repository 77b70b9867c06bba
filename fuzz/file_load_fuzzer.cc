// libFuzzer target: any bytes written to a temporary file and loaded through the file source,
// and loaded from memory as well; the two must agree on the outcome and on the first blocks.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/render_one/source_agreement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/xm_file_load_fuzzer." + std::to_string(getpid()) + ".xm";
  std::string diff = render_one::file_load_differs(data, size, path, 4);
  if (!diff.empty()) {
    std::fprintf(stderr, "file and memory loads differ: %s\n", diff.c_str());
    std::abort();
  }
  return 0;
}
