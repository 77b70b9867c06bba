// song_restart: a song at its start, after its load or without loading it again.
#include <cstring>

#include "player/model/model.h"
#include "player/model/channel.h"
#include "player/model/voice.h"

namespace xm {

void song_restart(Module& m) {
  // Voices and channels are zero apart from these links.
  std::memset(static_cast<void*>(m.voices), 0, m.voice_count * sizeof(Voice));
  std::memset(static_cast<void*>(m.channels), 0, m.channel_count * sizeof(Channel));
  for (uint32_t k = 0; k < m.channel_count; ++k) {
    m.channels[k].voice = &m.voices[2 * k];
    m.voices[2 * k].step_int = 1;  // a step of 1.0
    if (m.rules->fixed_channel_panning) {
      // Both voices of the pair, so that a note handed over keeps its side.
      int32_t panning = fixed_channel_panning(*m.rules, k);
      m.channels[k].panning = panning;
      m.channels[k].pan_env_panning = 32;
      m.voices[2 * k].final_panning = panning;
      m.voices[2 * k + 1].final_panning = panning;
    }
  }
  // The set-fine-tune effect writes into the samples; nothing else in the
  // song's records changes while it plays.
  for (uint32_t i = 0; i < (m.instrument_count & 0xFFu); ++i) {
    for (Sample* s : m.instruments[i].samples) {
      if (s != nullptr) s->finetune = s->loaded_finetune;
    }
  }
  m.empty_sample.finetune = 0;

  set_bpm(m, m.default_bpm);
  m.global_volume = 64;
  m.speed = m.default_tempo;
  m.global_volslide_memory = m.loaded_volslide_memory;
  m.tick_frames_left = 0;
  m.tick = 0;
  m.pattern_delay = 0;
  m.pattern_delay_rows = 0;
  m.current_order = 0;
  m.current_row = 0;
  m.next_order = 0;
  m.next_row = 0;
  m.pass_armed = false;
  m.song_end_requested = false;
}

}  // namespace xm
