// --render: each song through the render interface into a WAV or FLAC file or raw samples.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tools/xmplay/commands.h"
#include "tools/xmplay/flac_output.h"
#include "tools/xmplay/module_file.h"
#include "tools/xmplay/output_file.h"
#include "tools/xmplay/song.h"
#include "tools/xmplay/song_clock.h"
#include "tools/xmplay/stop_signals.h"
#include "tools/xmplay/terminal.h"

namespace xmplay {

namespace {

// "[#####.....]  45%  1:10 / 2:34" on a terminal's stderr, redrawn when it changes.
class ProgressBar {
 public:
  ProgressBar(uint64_t total_frames, uint32_t frames_per_second)
      : total_(total_frames), rate_(frames_per_second), shown_(is_terminal(Stream::error)) {}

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
                 format_clock(frames * 1000 / rate_).c_str(), format_clock(total_ * 1000 / rate_).c_str());
    std::fflush(stderr);
  }

  void finish() {
    if (shown_) std::fprintf(stderr, "\r\033[K");
  }

 private:
  uint64_t total_;
  uint32_t rate_;
  bool shown_;
  unsigned last_percent_ = ~0u;
};

// Renders one module into `target` ("-": standard output).
int render_one(const std::string& path, const std::string& target, const std::vector<FileIdentity>& inputs,
               const Options& options) {
  Song song;
  // Looping, cut where the measured plays end: up to there the samples are
  // those of a song that stops at its end.
  if (int status = prepare_song(path, options, 0, song); status != EXIT_OK) return status;
  // On standard error: the samples may be going to standard output.
  if (const char* warning = player_render_warning(song.render.get()); warning[0] != '\0')
    report(song.name, std::string("warning: ") + warning);
  uint64_t frames = 0;
  if (options.seconds > 0) {
    frames = std::max<uint64_t>(1, static_cast<uint64_t>(std::llround(options.seconds * options.rate)));
  } else {
    SongLength length = measure_song(song, options, options.loop_count ? options.loop_count : 1);
    std::string problem = ending_problem(length, options.rate);
    if (!problem.empty()) {
      report(song.name, problem + "; give --seconds for a fixed length");
      return EXIT_UNPLAYABLE;
    }
    frames = length.frames;
  }

  bool to_stdout = target == "-";
  std::string out_name = to_stdout ? "standard output" : target;
  if (to_stdout && is_terminal(Stream::output)) {
    report(out_name, "is a terminal; give a file name or redirect the output");
    return EXIT_USAGE;
  }
  // As for a named output: the shell may have opened an input for writing
  // (`1<> in.mod`), which would be overwritten.
  if (FileIdentity out_id; to_stdout && standard_output_identity(out_id) &&
                           std::find(inputs.begin(), inputs.end(), out_id) != inputs.end()) {
    report(out_name, "is an input module; redirect it to another file");
    return EXIT_UNPLAYABLE;
  }
  PlayerRender* render = song.render.get();
  player_render_set_volume(render, options.volume);

  std::string why;
  OutputFile file;
  if (!to_stdout && !file.open(target, options.force, inputs, &why)) {
    report(out_name, why);
    return EXIT_UNPLAYABLE;
  }
  FILE* out = to_stdout ? stdout : file.stream();
  int write_errno = 0;
  // Plain writes leave their failure in errno.
  auto written = [&](bool ok) {
    if (!ok) {
      write_errno = errno;
      why = std::string("cannot write: ") + std::strerror(write_errno);
    }
    return ok;
  };
  bool ok = true;
  const bool flac = options.format == AudioFormat::flac;
  FlacOutput encoder;  // after `file`: an abandoned stream ends before its file goes
  uint8_t header[WAV_HEADER_BYTES];
  int64_t header_at = -1;  // where standard output can take the WAV header again
  if (flac) {
    ok = encoder.start(out, frames, options.rate, song.bytes.title, &why);
  } else if (options.format == AudioFormat::wav) {
    if (to_stdout) header_at = rewritable_position(out);
    wav::write_header(header, frames, options.rate);
    ok = written(std::fwrite(header, 1, sizeof header, out) == sizeof header);
  }

  constexpr uint32_t CHUNK_FRAMES = 16384;
  std::vector<int16_t> samples(2 * std::min<uint64_t>(CHUNK_FRAMES, frames));
  ProgressBar progress(frames, options.rate);
  uint64_t done = 0;
  while (ok && done < frames && !stop_signal()) {
    uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(samples.size() / 2, frames - done));
    uint32_t got = player_render_frames(render, samples.data(), want);
    std::fill(samples.begin() + 2 * got, samples.begin() + 2 * want, int16_t{0});  // never, when looping
    if (flac) {
      ok = encoder.write(samples.data(), want, &why);
    } else {
      if constexpr (std::endian::native == std::endian::big) {
        for (int16_t& s : samples) {
          auto u = static_cast<uint16_t>(s);
          s = static_cast<int16_t>(static_cast<uint16_t>(u << 8 | u >> 8));
        }
      }
      ok = written(std::fwrite(samples.data(), BYTES_PER_FRAME, want, out) == want);
    }
    done += want;
    progress.update(done);
  }
  progress.finish();
  if (stop_signal()) {
    // The temporary file goes with `file`. Standard output into a file keeps
    // what was rendered, under a header that says how much that is (the
    // FLAC encoder rewrites its own where it can seek).
    if (ok && header_at >= 0) {
      wav::write_header(header, done, options.rate);
      rewrite_at(out, header_at, header, sizeof header);
    }
    if (ok && flac && to_stdout) encoder.finish(&why);
    return 128 + stop_signal();
  }
  if (ok && flac) ok = encoder.finish(&why);
  if (ok && to_stdout) ok = written(std::fflush(out) == 0);
  if (flac && !ok) write_errno = encoder.write_error();
#ifdef SIGPIPE
  // A reader that has had enough (`| head -c 1000`) is no error of ours:
  // quiet, with the status a write to a closed pipe gives by default.
  if (!ok && to_stdout && write_errno == EPIPE) return 128 + SIGPIPE;
#endif
  if (ok && !to_stdout) ok = file.commit(&why);
  if (!ok) {
    report(out_name, why);
    return EXIT_UNPLAYABLE;
  }
  return EXIT_OK;
}

// The file in `folder` for the module at path: its name with the extension
// of the output.
std::string output_in_folder(const std::string& folder, const std::string& path, AudioFormat format) {
  std::filesystem::path name = std::filesystem::path(path).filename();
  name.replace_extension(format == AudioFormat::raw ? ".raw" : format == AudioFormat::flac ? ".flac" : ".wav");
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

int run_render(const Options& options) {
  catch_stop_signals();
  if (options.output_folder) {
    std::error_code error;
    if (!std::filesystem::is_directory(options.output_path, error) &&
        !std::filesystem::create_directory(options.output_path, error)) {
      report(options.output_path, "cannot create the folder: " + error.message());
      return EXIT_UNPLAYABLE;
    }
  }
  std::vector<FileIdentity> inputs;
  for (const std::string& path : options.module_paths)
    if (FileIdentity id; file_identity(path, id)) inputs.push_back(id);

  int worst = EXIT_OK;
  std::set<std::string> written;
  for (const std::string& path : options.module_paths) {
    std::string target = options.output_folder ? output_in_folder(options.output_path, path, options.format)
                                               : options.output_path;
    int status;
    if (!written.insert(target).second) {
      report(target, "is written already from another module of the same name; render that one on its own");
      status = EXIT_UNPLAYABLE;
    } else {
      status = guard_memory(path, [&] { return render_one(path, target, inputs, options); });
    }
    if (stop_signal()) return 128 + stop_signal();
    worst = std::max(worst, status);
  }
  return worst;
}

}  // namespace xmplay
