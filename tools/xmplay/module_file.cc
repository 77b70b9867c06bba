// Module files: judged by their first bytes, read whole within the size bound,
// loaded through the render interface.
#include "tools/xmplay/module_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "tools/xmplay/display_text.h"

namespace xmplay {

namespace {

// The loader tells XM and MOD modules from other files (text, S3M, IT) by
// these first bytes: a MOD's signature ends at byte 1084.
constexpr size_t HEAD_BYTES = 1084;
// Where the module name lies in the header (an XM's after its ID text, a
// MOD's at the start), and its length.
constexpr size_t XM_NAME_OFFSET = 17;
constexpr size_t NAME_BYTES = 20;

// The interface counts a module's bytes in 32 bits: no larger file loads.
constexpr uint64_t MAX_MODULE_BYTES = UINT32_MAX;

// Bytes of a stream read before they are first tried as a whole module.
constexpr size_t FIRST_TRY_BYTES = size_t{1} << 20;

struct FileCloser {
  void operator()(FILE* file) const {
    if (file != stdin) std::fclose(file);
  }
};

std::string too_large_text() { return "too large for a module (at most 4 GiB - 1 bytes)"; }

// A module the loader has taken is an XM module when it begins with the ID text.
size_t name_offset(const uint8_t* head, size_t head_bytes) {
  static const char ID[] = "extended module: ";
  if (head_bytes < XM_NAME_OFFSET) return 0;
  for (size_t k = 0; k < XM_NAME_OFFSET; ++k)
    if (std::tolower(head[k]) != ID[k]) return 0;
  return XM_NAME_OFFSET;
}

PlayerRender* open_source(const void* source, uint32_t size, uint32_t flags, std::string* why, int* kind) {
  PlayerError error;
  PlayerRender* render = player_render_open_with_error(source, size, flags, &error);
  if (!render) *why = error.text;
  if (kind) *kind = error.kind;
  return render;
}

// What the loader says of the first bytes alone, when that holds for the
// whole file: anything but a header cut short, which only says that the
// rest is still to come.
std::string judge_head(const uint8_t* head, size_t head_bytes, bool whole_file, int* kind) {
  std::string why;
  int head_kind = PLAYER_OK;
  RenderHandle render(open_source(head, static_cast<uint32_t>(head_bytes), SRC_MEMORY, &why, &head_kind));
  if (render || (!whole_file && head_kind == PLAYER_ERROR_CUT_SHORT)) return "";
  if (kind) *kind = head_kind;
  return why;
}

// Whether the bytes read so far load as a module with nothing missing.
bool holds_whole_module(const std::vector<uint8_t>& bytes) {
  std::string why;
  RenderHandle render(open_source(bytes.data(), static_cast<uint32_t>(bytes.size()), SRC_MEMORY, &why, nullptr));
  return render && std::string_view(player_render_warning(render.get())).rfind("cut short", 0) != 0;
}

}  // namespace

std::string module_name(const std::string& path) { return path == "-" ? "standard input" : path; }

bool read_module(const std::string& path, ModuleBytes& module, std::string* why, int* kind) {
  module = {};
  int unused_kind = PLAYER_OK;
  if (!kind) kind = &unused_kind;
  *kind = PLAYER_ERROR_CANNOT_READ;
  std::error_code error;
  if (path != "-" && std::filesystem::is_directory(path, error)) {
    // Folders with modules were replaced by their modules on the command line.
    *why = "is a folder without .xm or .mod files";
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
  bool regular = path != "-" && std::filesystem::is_regular_file(path, error);
  // Before the head is judged: a huge file's head alone may look like a whole module.
  if (regular) {
    uint64_t file_bytes = std::filesystem::file_size(path, error);
    if (!error && file_bytes > MAX_MODULE_BYTES) {
      *kind = PLAYER_ERROR_NOT_A_MODULE;
      *why = too_large_text();
      return false;
    }
  }
  *why = judge_head(head, head_bytes, head_bytes < sizeof head, kind);
  if (!why->empty()) return false;
  size_t name_at = name_offset(head, head_bytes);
  if (head_bytes > name_at) module.title = name_text(head + name_at, std::min(NAME_BYTES, head_bytes - name_at));
  *kind = PLAYER_ERROR_NOT_A_MODULE;  // what is left to find: too much of it
  if (regular) {
    // Copying the file into memory first would cost more than the load.
    module.file = path;
    *kind = PLAYER_OK;
    return true;
  }
  // Anything else is read in chunks, up to the bound. From a few megabytes
  // on, the bytes are tried now and then: once they hold the whole module,
  // whatever follows is never used, and is not read (a stream may go on and on).
  std::vector<uint8_t>& bytes = module.memory;
  bytes.assign(head, head + head_bytes);
  size_t chunk_bytes = 65536;
  size_t try_at = FIRST_TRY_BYTES;
  for (;;) {
    if (bytes.size() >= try_at) {
      if (holds_whole_module(bytes)) {
        *kind = PLAYER_OK;
        return true;
      }
      try_at = 2 * bytes.size();
    }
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
      if (std::ferror(file.get())) {
        *kind = PLAYER_ERROR_CANNOT_READ;
        return read_error();
      }
      *kind = PLAYER_OK;
      return true;
    }
  }
}

const void* player_source(const ModuleBytes& module, uint32_t* size, uint32_t* kind) {
  if (!module.file.empty()) {
    *size = 0;
    *kind = SRC_FILE;
    return module.file.c_str();
  }
  *size = static_cast<uint32_t>(module.memory.size());
  *kind = SRC_MEMORY;
  return module.memory.data();
}

PlayerRender* open_render(const ModuleBytes& module, uint32_t flags, std::string* why, int* kind) {
  uint32_t size = 0, source_kind = 0;
  const void* source = player_source(module, &size, &source_kind);
  return open_source(source, size, source_kind | flags, why, kind);
}

}  // namespace xmplay
