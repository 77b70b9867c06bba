// Writes the seed modules, XM and MOD, into a directory, one file each: the
// fuzzer's starting corpus.
#include <cstdio>
#include <string>

#include "tests/support/mod_seed_songs.h"
#include "tests/support/seed_songs.h"

namespace {

// Writes each seed song as a file named after it in the given directory. The first file that
// cannot be written ends the run with status 1, and those already written stay.
bool save(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  // fclose is checked as well because buffered bytes may reach the disk only there, so a full disk
  // can show up that late.
  if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "make_seed_corpus: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_corpus DIR\n");
    return 2;
  }
  for (const auto& [name, song] : xmfuzz::seed_songs())
    if (!save(std::string(argv[1]) + "/" + name + ".xm", xmw::write(song))) return 1;
  for (const auto& [name, song] : xmfuzz::mod_seed_songs())
    if (!save(std::string(argv[1]) + "/" + name + ".mod", modw::write(song))) return 1;
  return 0;
}
