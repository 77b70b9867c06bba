// The public kind of a load failure, and the refusal of flag bits a call does
// not know. Inline: the render-only library takes render_api.cc alone from here.
#pragma once

#include <cstdint>
#include <cstdio>

#include "player/loader/loader.h"
#include "xmplayer.h"

namespace xm {

inline int load_error_kind(LoadFailure failure) {
  switch (failure) {
    case LOAD_OK: return PLAYER_OK;
    case LOAD_NO_SOURCE: return PLAYER_ERROR_CANNOT_READ;
    case LOAD_BAD_ARGUMENT: return PLAYER_ERROR_ARGUMENT;
    case LOAD_NOT_A_MODULE: return PLAYER_ERROR_NOT_A_MODULE;
    case LOAD_OTHER_FORMAT: return PLAYER_ERROR_OTHER_FORMAT;
    case LOAD_CUT_SHORT: return PLAYER_ERROR_CUT_SHORT;
    case LOAD_OUT_OF_MEMORY: return PLAYER_ERROR_OUT_OF_MEMORY;
    default: return PLAYER_ERROR_DAMAGED;  // every check of a value the file declares
  }
}

// Fills *why and returns true when flags hold a bit outside `known`; a later
// version's option must not be taken for a source kind or ignored unseen.
inline bool refuse_unknown_flags(uint32_t flags, uint32_t known, const char* note, LoadError& why) {
  uint32_t unknown = flags & ~known;
  if (unknown == 0) return false;
  why = LoadError{LOAD_BAD_ARGUMENT, "", ""};
  std::snprintf(why.text, sizeof why.text, "unknown flag bits 0x%X in the flags 0x%X%s", unknown, flags, note);
  return true;
}

}  // namespace xm
