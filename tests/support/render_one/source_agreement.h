// Differential checks of the file source against the memory source: the same bytes must read,
// seek and load the same way from a file as from memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render_one {

// One step on a source: a read of value bytes, or a seek to value (absolute) or by value (relative).
struct SourceStep {
  enum Kind : uint8_t { READ, SEEK_ABSOLUTE, SEEK_RELATIVE } kind;
  int32_t value;
};

// Writes bytes to path, runs steps on a memory source over bytes and on a file source over the
// file, and compares after every step the bytes delivered, the destination and the position.
// Returns "" when they agree, else a description of the first difference.
std::string file_reads_differ(const uint8_t* bytes, size_t byte_count, const std::vector<SourceStep>& steps,
                              const std::string& path);

// Steps and file contents taken from one fuzz input: byte 0 gives the number of steps (at most
// 63), 5 bytes each (kind, value); the rest is the file.
void split_source_input(const uint8_t* data, size_t size, std::vector<SourceStep>& steps, const uint8_t*& bytes,
                        size_t& byte_count);

// Writes bytes to path, loads them from memory and through the file source, and plays the first
// blocks_max blocks of each without looping. Returns "" when the outcome (loaded or not, and the
// error) and the blocks agree, else a description of the difference.
std::string file_load_differs(const uint8_t* bytes, size_t byte_count, const std::string& path,
                              uint32_t blocks_max);

}  // namespace render_one
