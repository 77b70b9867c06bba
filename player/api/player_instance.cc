// The one player of the process, zero at program start.
#include "player/api/player_instance.h"

namespace xm {

namespace {
constinit Playback instance{};
}  // namespace

Playback& player_instance() { return instance; }

}  // namespace xm
