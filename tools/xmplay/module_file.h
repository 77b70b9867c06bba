// Reading a module file whole, telling XM modules from other files, and
// loading it for rendering, each failure as one reason text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tools/xmplay/messages.h"
#include "xmplayer_render.h"

namespace xmplay {

// The name errors give the module: its path, or "standard input" for "-".
std::string module_name(const std::string& path);

// Where a module's bytes are. A regular file stays where it is and the
// player reads it itself, straight into the song's own memory; standard
// input, pipes and devices are read into `memory` first.
struct ModuleBytes {
  std::string file;  // the regular file's path, or "" when read into memory
  std::vector<uint8_t> memory;
  std::string title;  // the module name as shown (name_text); "" when blank
};

// Checks the file ("-": standard input): refused when it cannot be read or
// its first bytes show that it is no XM module. False with *why set then,
// and *kind (when given) the PLAYER_ERROR_* it comes under.
bool read_module(const std::string& path, ModuleBytes& bytes, std::string* why, int* kind = nullptr);

struct RenderCloser {
  void operator()(PlayerRender* render) const { player_render_close(render); }
};
using RenderHandle = std::unique_ptr<PlayerRender, RenderCloser>;

// A render of the module; null with *why (and *kind, when given) set when it does not load.
PlayerRender* open_render(const ModuleBytes& bytes, uint32_t flags, std::string* why, int* kind = nullptr);

// The source and size to give the player for the module, and its source kind (SRC_FILE or SRC_MEMORY).
const void* player_source(const ModuleBytes& bytes, uint32_t* size, uint32_t* kind);

}  // namespace xmplay
