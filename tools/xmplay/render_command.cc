// --render: the song through the render interface into a WAV file or raw samples.
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/output_file.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"
#include "tools/xmplay/stop_signals.h"

namespace xmplay {

namespace {

void put16(uint8_t*& at, uint32_t v) {
  *at++ = static_cast<uint8_t>(v);
  *at++ = static_cast<uint8_t>(v >> 8);
}

void put32(uint8_t*& at, uint32_t v) {
  put16(at, v & 0xFFFF);
  put16(at, v >> 16);
}

// The canonical 44-byte header of 48 kHz 16-bit stereo PCM.
void wav_header(uint8_t (&header)[WAV_HEADER_BYTES], uint64_t frames) {
  uint32_t data_bytes = static_cast<uint32_t>(frames * BYTES_PER_FRAME);
  uint8_t* at = header;
  std::memcpy(at, "RIFF", 4), at += 4;
  put32(at, WAV_HEADER_BYTES - 8 + data_bytes);
  std::memcpy(at, "WAVEfmt ", 8), at += 8;
  put32(at, 16);  // fmt chunk bytes
  put16(at, 1);   // PCM
  put16(at, 2);   // channels
  put32(at, FRAMES_PER_SECOND);
  put32(at, FRAMES_PER_SECOND * BYTES_PER_FRAME);
  put16(at, BYTES_PER_FRAME);
  put16(at, 16);  // bits per sample
  std::memcpy(at, "data", 4), at += 4;
  put32(at, data_bytes);
}

// "[#####.....]  45%  1:10 / 2:34" on a terminal's stderr, redrawn when it changes.
class ProgressBar {
 public:
  explicit ProgressBar(uint64_t total_frames) : total_(total_frames), shown_(isatty(STDERR_FILENO)) {}

  void update(uint64_t frames) {
    if (!shown_) return;
    unsigned percent = static_cast<unsigned>(frames * 100 / (total_ ? total_ : 1));
    if (percent == last_percent_) return;
    last_percent_ = percent;
    constexpr unsigned WIDTH = 30;
    char bar[WIDTH + 1];
    unsigned filled = percent * WIDTH / 100;
    for (unsigned i = 0; i < WIDTH; ++i) bar[i] = i < filled ? '#' : '.';
    bar[WIDTH] = '\0';
    std::fprintf(stderr, "\r[%s] %3u%%  %s / %s", bar, percent,
                 format_clock(frames * 1000 / FRAMES_PER_SECOND).c_str(),
                 format_clock(total_ * 1000 / FRAMES_PER_SECOND).c_str());
    std::fflush(stderr);
  }

  void finish() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  uint64_t total_;
  bool shown_;
  unsigned last_percent_ = ~0u;
};

}  // namespace

int run_render(const Options& options) {
  Song song;
  uint32_t passes = options.loop_count ? options.loop_count : 1;
  if (int status = prepare_song(options, passes, song); status != EXIT_OK) return status;

  uint64_t frames = 0;
  if (options.seconds > 0) {
    frames = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(options.seconds * FRAMES_PER_SECOND)));
  } else {
    std::string problem = ending_problem(song);
    if (!problem.empty()) {
      report(song.name, problem + "; give --seconds for a fixed length");
      return EXIT_UNPLAYABLE;
    }
    frames = song.frames;
  }

  bool to_stdout = options.output_path == "-";
  std::string out_name = to_stdout ? "standard output" : options.output_path;
  if (to_stdout && isatty(STDOUT_FILENO)) {
    report(out_name, "is a terminal; give a file name or redirect the output");
    return EXIT_USAGE;
  }

  catch_stop_signals();
  std::string why;
  // Looping, cut where the measured plays end: up to there the samples are
  // those of a song that stops at its end.
  std::unique_ptr<PlayerRender, void (*)(PlayerRender*)> render(open_render(song.bytes, 0, &why),
                                                               player_render_close);
  if (!render) {
    report(song.name, why);
    return EXIT_UNPLAYABLE;
  }
  player_render_set_volume(render.get(), options.volume);
  if (options.start_order != 0) player_render_jump_to_order(render.get(), options.start_order);

  OutputFile file;
  if (!to_stdout) {
    std::vector<FileIdentity> inputs(1);
    if (!file_identity(options.module_path, inputs[0])) inputs.clear();
    if (!file.open(options.output_path, options.force, inputs, &why)) {
      report(out_name, why);
      return EXIT_UNPLAYABLE;
    }
  }
  FILE* out = to_stdout ? stdout : file.stream();
  bool ok = true;
  if (!options.raw) {
    uint8_t header[WAV_HEADER_BYTES];
    wav_header(header, frames);
    ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
  }

  constexpr uint32_t CHUNK_FRAMES = 16384;
  std::vector<int16_t> samples(2 * CHUNK_FRAMES);
  ProgressBar progress(frames);
  uint64_t done = 0;
  while (ok && done < frames && !stop_signal()) {
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(CHUNK_FRAMES, frames - done));
    uint32_t got = player_render_frames(render.get(), samples.data(), want);
    std::fill(samples.begin() + 2 * got, samples.begin() + 2 * want, int16_t{0});  // never, when looping
    if constexpr (std::endian::native == std::endian::big) {
      for (int16_t& s : samples) {
        auto u = static_cast<uint16_t>(s);
        s = static_cast<int16_t>(static_cast<uint16_t>(u << 8 | u >> 8));
      }
    }
    ok = std::fwrite(samples.data(), BYTES_PER_FRAME, want, out) == want;
    done += want;
    progress.update(done);
  }
  progress.finish();
  if (stop_signal()) return 128 + stop_signal();  // the temporary file goes with `file`
  int write_errno = errno;
  if (ok && to_stdout && std::fflush(out) != 0) {
    ok = false;
    write_errno = errno;
  }
  if (!ok) {
    why = std::string("cannot write: ") + std::strerror(write_errno);
  } else if (!to_stdout) {
    ok = file.commit(&why);
  }
  if (!ok) {
    report(out_name, why);
    return EXIT_UNPLAYABLE;
  }
  return EXIT_OK;
}

}  // namespace xmplay
