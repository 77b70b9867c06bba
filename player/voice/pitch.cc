// Pitch and period computation.
#include "player/voice/pitch.h"
