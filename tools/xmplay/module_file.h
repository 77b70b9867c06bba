// Reading a module file whole, telling XM modules from other files, and
// loading it for rendering, each failure as one reason text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xmplayer_render.h"

namespace xmplay {

// The name errors give the module: its path, or "standard input" for "-".
std::string module_name(const std::string& path);

// Reads the file ("-": standard input), unless its first bytes show that it
// is no XM module. False with *why set when it cannot be read or is not one.
bool read_module(const std::string& path, std::vector<uint8_t>& bytes, std::string* why);

struct RenderCloser {
  void operator()(PlayerRender* render) const { player_render_close(render); }
};
using RenderHandle = std::unique_ptr<PlayerRender, RenderCloser>;

// A render of the bytes read; null with *why set when the module does not load.
PlayerRender* open_render(const uint8_t* bytes, size_t byte_count, uint32_t flags, std::string* why);

// Prints "xmplay: <name>: <reason>" on standard error.
void report(const std::string& name, const std::string& reason);

}  // namespace xmplay
