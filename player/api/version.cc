// player_version: the library's own version, for programs that check at run time.
#include "xmplayer.h"

#define XMPLAYER_STRINGIFY(x) #x
#define XMPLAYER_VERSION_TEXT(major, minor, patch) \
  XMPLAYER_STRINGIFY(major) "." XMPLAYER_STRINGIFY(minor) "." XMPLAYER_STRINGIFY(patch)

extern "C" const char* player_version(void) {
  return XMPLAYER_VERSION_TEXT(XMPLAYER_VERSION_MAJOR, XMPLAYER_VERSION_MINOR, XMPLAYER_VERSION_PATCH);
}
