// The mixer.
#include "player/voice/mixer.h"
