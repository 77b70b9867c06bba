// Envelopes, fade-out, auto-vibrato and the channel update.
#include "player/voice/channel_update.h"
