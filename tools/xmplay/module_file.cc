// Module files: read whole, signature checked, loaded through the render interface.
#include "tools/xmplay/module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include <fcntl.h>

namespace xmplay {

namespace {

// Every XM file opens with these 17 bytes. The loader itself does not look
// at them, so this is where a WAV or a text file is told apart; their case
// is not checked, since some trackers wrote it differently.
constexpr char SIGNATURE[] = "Extended Module: ";
constexpr size_t SIGNATURE_BYTES = sizeof SIGNATURE - 1;

}  // namespace

std::string module_name(const std::string& path) { return path == "-" ? "standard input" : path; }

bool read_module(const std::string& path, std::vector<uint8_t>& bytes, std::string* why) {
  int fd = path == "-" ? STDIN_FILENO : open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *why = std::string("cannot open: ") + std::strerror(errno);
    return false;
  }
  bytes.clear();
  uint8_t chunk[65536];
  for (;;) {
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *why = std::string("cannot read: ") + std::strerror(errno);
      if (fd != STDIN_FILENO) close(fd);
      return false;
    }
    if (n == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (bytes.size() > UINT32_MAX) {
      *why = "too large for a module (4 GiB or more)";
      if (fd != STDIN_FILENO) close(fd);
      return false;
    }
  }
  if (fd != STDIN_FILENO) close(fd);

  if (bytes.empty()) {
    *why = "not an XM module (the file is empty)";
    return false;
  }
  if (bytes.size() < SIGNATURE_BYTES ||
      strncasecmp(reinterpret_cast<const char*>(bytes.data()), SIGNATURE, SIGNATURE_BYTES) != 0) {
    *why = "not an XM module (it does not begin with \"Extended Module: \")";
    return false;
  }
  return true;
}

PlayerRender* open_render(const std::vector<uint8_t>& bytes, uint32_t flags, std::string* why) {
  char error[128] = "";
  PlayerRender* render = player_render_open(bytes.data(), static_cast<uint32_t>(bytes.size()),
                                            SRC_MEMORY | flags, error, sizeof error);
  if (!render) *why = error;
  return render;
}

void report(const std::string& name, const std::string& reason) {
  std::fprintf(stderr, "xmplay: %s: %s\n", name.c_str(), reason.c_str());
}

}  // namespace xmplay
