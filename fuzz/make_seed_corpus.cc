// Writes the seed modules into a directory, one file each: the fuzzer's
// starting corpus.
#include <cstdio>
#include <string>

#include "fuzz/seed_songs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus DIR\n");
    return 2;
  }
  for (const auto& [name, song] : xmfuzz::seed_songs()) {
    std::string path = std::string(argv[1]) + "/" + name + ".xm";
    std::vector<uint8_t> bytes = xmw::write(song);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
      std::fprintf(stderr, "make_seed_corpus: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
