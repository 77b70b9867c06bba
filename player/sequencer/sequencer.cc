// Row sequencing.
#include "player/sequencer/effects.h"
