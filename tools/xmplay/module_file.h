// Reading a module file whole, telling XM modules from other files, and
// loading it for rendering, each failure as one reason text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xmplayer_render.h"

namespace xmplay {

// The name errors give the module: its path, or "standard input" for "-".
std::string module_name(const std::string& path);

// Reads the file ("-": standard input) and checks that it is an XM module.
// False with *why set when it cannot be read or is not one.
bool read_module(const std::string& path, std::vector<uint8_t>& bytes, std::string* why);

// A render of the bytes read; null with *why set when the module does not load.
PlayerRender* open_render(const std::vector<uint8_t>& bytes, uint32_t flags, std::string* why);

// Prints "xmplay: <name>: <reason>" on standard error.
void report(const std::string& name, const std::string& reason);

}  // namespace xmplay
