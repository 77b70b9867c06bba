// The one player of the process, in fixed storage, shared by the interface calls.
#pragma once

#include "player/output/playback.h"

namespace xm {

Playback& player_instance();

}  // namespace xm
