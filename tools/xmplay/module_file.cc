// Module files: judged by their first bytes, read whole within the size bound,
// loaded through the render interface.
#include "tools/xmplay/module_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace xmplay {

namespace {

// A module's header is longer than this, and the loader tells an XM module
// from other files (text, S3M, IT) by these first bytes.
constexpr size_t HEAD_BYTES = 64;

// The interface counts a module's bytes in 32 bits: no larger file loads.
constexpr uint64_t MAX_MODULE_BYTES = UINT32_MAX;

struct FileCloser {
  void operator()(FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};

std::string too_large_text() { return "too large for an XM module (at most 4 GiB - 1 bytes)"; }

// What the loader says of the first bytes alone, when that holds for the
// whole file: anything but a header cut short, which only says that the
// rest is still to come.
std::string judge_head(const uint8_t* head, size_t head_bytes, bool whole_file) {
  std::string why;
  RenderHandle render(open_render(head, head_bytes, 0, &why));
  if (render || (!whole_file && why.rfind("cut short", 0) == 0)) return "";
  return why;
}

}  // namespace

std::string module_name(const std::string& path) { return path == "-" ? "standard input" : path; }

bool read_module(const std::string& path, std::vector<uint8_t>& bytes, std::string* why) {
  bytes.clear();
  std::error_code error;
  if (path != "-" && std::filesystem::is_directory(path, error)) {
    // Folders with modules were replaced by their modules on the command line.
    *why = "is a folder without .xm files";
    return false;
  }
  std::unique_ptr<FILE, FileCloser> file(path == "-" ? stdin : std::fopen(path.c_str(), "rb"));
  if (!file) {
    *why = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  auto read_error = [&]() {
    *why = std::string("cannot read: ") + std::strerror(errno);
    return false;
  };

  // The first bytes are judged at once, so that a device or a huge file of
  // something else is refused without reading it.
  uint8_t head[HEAD_BYTES];
  size_t head_bytes = std::fread(head, 1, sizeof head, file.get());
  if (head_bytes < sizeof head && std::ferror(file.get())) return read_error();
  *why = judge_head(head, head_bytes, head_bytes < sizeof head);
  if (!why->empty()) return false;
  uint64_t file_bytes = 0;
  if (path != "-" && std::filesystem::is_regular_file(path, error)) {
    file_bytes = std::filesystem::file_size(path, error);
    if (error) file_bytes = 0;
  }
  if (file_bytes > MAX_MODULE_BYTES) {
    *why = too_large_text();
    return false;
  }
  bytes.assign(head, head + head_bytes);
  // A file of known size is read straight into place (one byte more shows
  // that it ended); a pipe in chunks, up to the bound.
  size_t chunk_bytes = file_bytes > head_bytes ? static_cast<size_t>(file_bytes - head_bytes) + 1 : 65536;
  for (;;) {
    size_t at = bytes.size();
    chunk_bytes = std::min<size_t>(chunk_bytes, MAX_MODULE_BYTES + 1 - at);
    bytes.resize(at + chunk_bytes);
    size_t n = std::fread(bytes.data() + at, 1, chunk_bytes, file.get());
    bytes.resize(at + n);
    if (bytes.size() > MAX_MODULE_BYTES) {
      *why = too_large_text();
      return false;
    }
    if (n < chunk_bytes) {
      if (std::ferror(file.get())) return read_error();
      return true;
    }
    chunk_bytes = 65536;
  }
}

PlayerRender* open_render(const uint8_t* bytes, size_t byte_count, uint32_t flags, std::string* why) {
  char error[PLAYER_ERROR_BYTES] = "";
  PlayerRender* render =
      player_render_open(bytes, static_cast<uint32_t>(byte_count), SRC_MEMORY | flags, error, sizeof error);
  if (!render) *why = error;
  return render;
}

void report(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "xmplay: %s: %s\n", name.c_str(), reason.c_str());
}

}  // namespace xmplay
