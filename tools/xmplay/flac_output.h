// FLAC output of a render, where the build has libFLAC: 16-bit stereo frames
// encoded as they come, with the song's title as a Vorbis comment.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace xmplay {

// False in a build without libFLAC (the Windows one): --render refuses FLAC there.
bool flac_output_available();

class FlacOutput {
 public:
  FlacOutput();
  ~FlacOutput();
  FlacOutput(const FlacOutput&) = delete;
  FlacOutput& operator=(const FlacOutput&) = delete;

  // Starts the stream on out for frame_count frames at `rate` frames per
  // second; a title that is not empty (UTF-8) becomes the TITLE comment.
  // False with *why set.
  bool start(FILE* out, uint64_t frame_count, uint32_t rate, const std::string& title, std::string* why);
  // Encodes frame_count frames of left and right samples. False with *why set.
  bool write(const int16_t* frames, uint32_t frame_count, std::string* why);
  // Ends the stream, also one cut short. Where out can seek, the header at
  // its start gets the figures known only at the end (the checksum, and the
  // frames written when they are fewer than start() announced); a pipe keeps
  // the frame count given to start(). False with *why set.
  bool finish(std::string* why);

  // The system's error number of a write that failed, else 0.
  int write_error() const;

 private:
  struct Encoder;
  std::unique_ptr<Encoder> encoder_;
};

}  // namespace xmplay
