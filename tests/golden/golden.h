// Golden outputs: the renders and the demo frame whose hashes the repository keeps, how each is
// made and hashed, and the table file that records them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden {

// One row of the table. kind "render": subject names a module, flags is "loop" or "no-loop",
// frames the frames rendered (for no-loop, those delivered until the song ended or the cap).
// kind "frame": subject names a demo frame, flags is "-", frames the scene frames drawn.
struct Entry {
  std::string kind;
  std::string subject;
  std::string flags;
  uint64_t frames = 0;
  uint64_t hash = 0;  // FNV-1a 64
};

// Every output the table covers, with its frames chosen (hash left 0); for a no-loop render,
// frames is where the render is cut off if the song has not ended by then.
std::vector<Entry> golden_cases();

// Renders or draws the entry's subject as its kind and flags say and fills in its hash. For a
// no-loop render frames is an upper bound on input and the frames delivered on output; for the
// others it is what is made. Returns false with *why when the subject cannot be made.
bool compute(Entry& entry, std::string* why);

// The table: '#' lines are comments; each other line is "kind subject flags frames hash".
bool read_table(const std::string& path, std::vector<Entry>& entries, std::string* why);
std::string format_table(const std::vector<Entry>& entries);

uint64_t fnv1a64(const void* bytes, size_t byte_count, uint64_t hash = 0xcbf29ce484222325ull);

}  // namespace golden
