// libFuzzer target: the file source's 8 KB cache under reads of any size and seeks anywhere. The
// input's first bytes are the steps, the rest the file (see split_source_input); every step must
// deliver the same bytes and leave the same position as on a memory source.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/support/render_one/source_agreement.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/xm_file_read_fuzzer." + std::to_string(getpid());
  std::vector<render_one::SourceStep> steps;
  const uint8_t* bytes;
  size_t byte_count;
  render_one::split_source_input(data, size, steps, bytes, byte_count);
  std::string diff = render_one::file_reads_differ(bytes, byte_count, steps, path);
  if (!diff.empty()) {
    std::fprintf(stderr, "file and memory reads differ: %s\n", diff.c_str());
    std::abort();
  }
  return 0;
}
