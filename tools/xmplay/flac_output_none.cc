// FLAC output in a build without libFLAC: never offered.
#include "tools/xmplay/flac_output.h"

namespace xmplay {

namespace {
// Calls that would produce output set *why to this text and return false, so callers meet a
// missing encoder like a failed write.
constexpr const char* NOT_AVAILABLE = "FLAC output is not available in this build";
}  // namespace

// Defined empty because unique_ptr needs a complete type where the destructor below is compiled.
struct FlacOutput::Encoder {};

bool flac_output_available() { return false; }

FlacOutput::FlacOutput() = default;
FlacOutput::~FlacOutput() = default;

bool FlacOutput::start(FILE*, uint64_t, uint32_t, const std::string&, std::string* why) {
  *why = NOT_AVAILABLE;
  return false;
}

bool FlacOutput::write(const int16_t*, uint32_t, std::string* why) {
  *why = NOT_AVAILABLE;
  return false;
}

int FlacOutput::write_error() const { return 0; }

bool FlacOutput::finish(std::string* why) {
  *why = NOT_AVAILABLE;
  return false;
}

}  // namespace xmplay
