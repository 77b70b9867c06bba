// xmplay's three commands, each returning the exit status.
#pragma once

#include "tools/xmplay/options.h"

namespace xmplay {

int run_render(const Options& options);
int run_info(const Options& options);
int run_play(const Options& options);

}  // namespace xmplay
