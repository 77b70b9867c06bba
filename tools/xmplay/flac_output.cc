// FLAC output through libFLAC's stream encoder, writing through our own
// callbacks so that standard output and pipes work as well as files.
#include "tools/xmplay/flac_output.h"

#include <FLAC/metadata.h>
#include <FLAC/stream_encoder.h>
#include <sys/types.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace xmplay {

namespace {

// libFLAC's default level: a good ratio at several hundred times real time.
constexpr uint32_t COMPRESSION_LEVEL = 5;

}  // namespace

// Encodes interleaved 16-bit stereo into FLAC on a FILE that the caller passes in and that is not
// closed here. start() configures libFLAC and registers the callbacks with the Encoder as their
// client pointer, write() widens and feeds blocks of frames, and finish() completes the stream.
// Encoded bytes leave through write_bytes, whose failure is kept in write_errno for failed() and
// write_error(). write() and finish() need the encoder_ that start() makes, so start() comes
// first.
struct FlacOutput::Encoder {
  FLAC__StreamEncoder* encoder = nullptr;
  FLAC__StreamMetadata* blocks[1] = {nullptr};  // the Vorbis comment, alive until the end
  FILE* out = nullptr;
  int write_errno = 0;
  std::vector<FLAC__int32> wide;  // the encoder takes 32-bit samples

  // The encoder goes first because it holds a pointer to the comment block. Either can still be
  // null when start() gave up early.
  ~Encoder() {
    if (encoder) FLAC__stream_encoder_delete(encoder);
    if (blocks[0]) FLAC__metadata_object_delete(blocks[0]);
  }

  static FLAC__StreamEncoderWriteStatus write_bytes(const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                    size_t byte_count, uint32_t, uint32_t, void* client) {
    auto* e = static_cast<Encoder*>(client);
    if (std::fwrite(buffer, 1, byte_count, e->out) == byte_count) return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    // errno is saved at once, before later library calls can change it. The fatal status makes the
    // running libFLAC call fail, which leads to failed().
    e->write_errno = errno;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
  }

  // A pipe cannot seek: the encoder then leaves the header as it began.
  static FLAC__StreamEncoderSeekStatus seek_to(const FLAC__StreamEncoder*, FLAC__uint64 offset, void* client) {
    auto* e = static_cast<Encoder*>(client);
    if (fseeko(e->out, static_cast<off_t>(offset), SEEK_SET) == 0) return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
    // Unlike the error status, this one lets the encoder finish normally.
    return FLAC__STREAM_ENCODER_SEEK_STATUS_UNSUPPORTED;
  }

  static FLAC__StreamEncoderTellStatus tell(const FLAC__StreamEncoder*, FLAC__uint64* offset, void* client) {
    off_t at = ftello(static_cast<Encoder*>(client)->out);
    if (at < 0) return FLAC__STREAM_ENCODER_TELL_STATUS_UNSUPPORTED;
    *offset = static_cast<FLAC__uint64>(at);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
  }

  // Returns false so that callers can report and fail in one statement. The write error is
  // preferred, as the encoder's state would only say that a callback failed.
  bool failed(std::string* why) const {
    if (write_errno != 0) {
      *why = std::string("cannot write: ") + std::strerror(write_errno);
    } else {
      *why = std::string("the FLAC encoder failed: ") +
             FLAC__StreamEncoderStateString[FLAC__stream_encoder_get_state(encoder)];
    }
    return false;
  }
};

bool flac_output_available() { return true; }

// Defined here, where Encoder is a complete type, because destroying encoder_ needs its
// destructor.
FlacOutput::FlacOutput() = default;
FlacOutput::~FlacOutput() = default;

bool FlacOutput::start(FILE* out, uint64_t frame_count, uint32_t rate, const std::string& title, std::string* why) {
  // Owns all that is allocated below, so the early returns need no cleanup of their own.
  encoder_ = std::make_unique<Encoder>();
  Encoder& e = *encoder_;
  e.out = out;
  e.encoder = FLAC__stream_encoder_new();
  if (!e.encoder) {
    *why = "not enough memory for the FLAC encoder";
    return false;
  }
  // libFLAC accepts settings only before the stream is initialized.
  FLAC__stream_encoder_set_channels(e.encoder, 2);
  FLAC__stream_encoder_set_bits_per_sample(e.encoder, 16);
  FLAC__stream_encoder_set_sample_rate(e.encoder, rate);
  FLAC__stream_encoder_set_compression_level(e.encoder, COMPRESSION_LEVEL);
  // Goes into the header written at the start; on a pipe, where that header cannot be rewritten,
  // it remains the stated length.
  FLAC__stream_encoder_set_total_samples_estimate(e.encoder, frame_count);
  if (!title.empty()) {
    FLAC__StreamMetadata_VorbisComment_Entry entry;
    e.blocks[0] = FLAC__metadata_object_new(FLAC__METADATA_TYPE_VORBIS_COMMENT);
    // With copy false the block takes over the entry's memory and frees it when the block is
    // deleted.
    if (!e.blocks[0] || !FLAC__metadata_object_vorbiscomment_entry_from_name_value_pair(&entry, "TITLE", title.c_str()) ||
        !FLAC__metadata_object_vorbiscomment_append_comment(e.blocks[0], entry, /*copy=*/false)) {
      *why = "not enough memory for the FLAC comment";
      return false;
    }
    FLAC__stream_encoder_set_metadata(e.encoder, e.blocks, 1);
  }
  // Initializing already writes the stream's first bytes through write_bytes, so e.out has to be
  // set by now.
  FLAC__StreamEncoderInitStatus status =
      FLAC__stream_encoder_init_stream(e.encoder, Encoder::write_bytes, Encoder::seek_to, Encoder::tell, nullptr, &e);
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    *why = std::string("cannot start the FLAC encoder: ") + FLAC__StreamEncoderInitStatusString[status];
    return false;
  }
  return true;
}

bool FlacOutput::write(const int16_t* frames, uint32_t frame_count, std::string* why) {
  Encoder& e = *encoder_;
  // One frame is two values. The size_t factor keeps the doubling from overflowing 32 bits, and
  // assign reuses the buffer's capacity between calls.
  e.wide.assign(frames, frames + 2 * size_t{frame_count});
  if (!FLAC__stream_encoder_process_interleaved(e.encoder, e.wide.data(), frame_count)) return e.failed(why);
  return true;
}

int FlacOutput::write_error() const { return encoder_ ? encoder_->write_errno : 0; }

bool FlacOutput::finish(std::string* why) {
  Encoder& e = *encoder_;
  // Encodes the frames still buffered and then seeks back to complete the header, so a full disk
  // may show up only here.
  if (!FLAC__stream_encoder_finish(e.encoder)) return e.failed(why);
  return true;
}

}  // namespace xmplay
