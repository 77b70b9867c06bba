// --info --json: a module's description as one line of JSON on standard output.
#pragma once

#include "tools/xmplay/module_description.h"
#include "tools/xmplay/options.h"

namespace xmplay {

// Writes the object (keys in xmplay(1)) and a newline.
void print_json(const ModuleDescription& description, const Options& options);

}  // namespace xmplay
