// The work of one tick on every channel: the first tick of a row (notes,
// instruments, key-off, row effects) and the later ticks (tick effects),
// each ending in the channel update.
#include <cstdint>

#include "player/sequencer/effects.h"
#include "player/sequencer/effect_routines.h"
#include "player/sequencer/sequencer.h"
#include "player/voice/channel_update.h"
#include "player/voice/envelope.h"
#include "player/voice/pitch.h"

namespace xm {

namespace {

// What a channel uses while the song has no instruments: no samples, no
// envelopes, no fade-out, no auto-vibrato.
const Instrument NO_INSTRUMENT{};

// A row at or beyond the end of its pattern (reached by a break or a loop)
// plays as empty cells; the pattern is never read past its last row.
const Cell EMPTY_CELL{};

constexpr uint8_t EFFECT_TONE_PORTA = 3;
constexpr uint8_t EFFECT_TONE_PORTA_VOLSLIDE = 5;
constexpr uint8_t EFFECT_TREMOLO = 7;
constexpr uint8_t EFFECT_KEY_OFF = 20;

// The current row's cells, or null when the pattern has none or the row
// lies beyond its end.
const Cell* current_row_cells(const Module& m, const Pattern& p) {
  if (m.current_row < 0 || static_cast<uint32_t>(m.current_row) >= p.row_count) return nullptr;
  return p.cells + static_cast<uint32_t>(m.current_row) * m.channel_count;
}

bool has_tone_porta(const Cell& cell) {
  return cell.effect == EFFECT_TONE_PORTA || cell.effect == EFFECT_TONE_PORTA_VOLSLIDE ||
         cell.volume_byte >= 0xF0;
}

// A new instrument number restarts the instrument state from the selected
// sample. A MOD channel keeps its own side.
void reset_instrument(const Module& m, Channel& ch, const Sample& s) {
  ch.volume = s.volume;
  if (!m.rules->fixed_channel_panning) ch.panning = s.panning;
  ch.vol_env_volume = 64;
  ch.pan_env_panning = 32;
  ch.fade_volume = FADE_VOLUME_FULL;
  clear_envelope_state(ch);
  restart_waves(ch);
  ch.update_flags |= UPD_VOLUME | UPD_PANNING;
}

void row_channel(Module& m, Channel& ch, const Cell& cell, RowContext& ctx) {
  bool tone_porta = has_tone_porta(cell);
  // Under tone portamento the row's note and instrument only set the target.
  if (!tone_porta) {
    if (cell.instrument >= 1 && cell.instrument <= 128) ch.instrument_index = cell.instrument - 1;
    if (cell.note >= 1 && cell.note <= LAST_NOTE) ch.note_index = cell.note - 1;
  }
  const Instrument& in = channel_instrument(m, ch);
  Sample& s = channel_sample(m, ch, in);
  ctx.instrument = &in;
  ctx.sample = &s;
  ctx.row_period = ch.period;
  ctx.row_volume = ch.volume;
  ctx.row_panning = ch.panning;

  // The last tremolo offset stays in the volume when the tremolo stops.
  if (cell.effect != EFFECT_TREMOLO && ch.last_effect == EFFECT_TREMOLO) {
    add_saturating(ch.volume, ch.volume_delta);
  }
  ch.last_effect = cell.effect;
  ch.volume_delta = 0;
  ch.pitch_delta = 0;
  ch.update_flags = UPD_PITCH | UPD_VOLUME;

  if (cell.note >= 1 && cell.note <= LAST_NOTE) {
    int32_t n = cell.note - 1 + s.relative_note;
    ch.effective_note = static_cast<uint8_t>(n);
    ch.note_period = note_to_period(n, s, note_table(m));
    if (!tone_porta) ch.period = ch.note_period;
    ch.update_flags |= UPD_TRIGGER;
  }
  // Any instrument byte resets, also one beyond 128 that selected nothing.
  if (cell.instrument != 0) reset_instrument(m, ch, s);

  volume_column_row(ch, cell.volume_byte);

  if (cell.note > LAST_NOTE || cell.effect == EFFECT_KEY_OFF) ch.released = 1;
  if (in.volume_type & ENV_ON) {
    envelope_step(ch, in, EnvelopeKind::VOLUME);
  } else if (ch.released) {
    ch.vol_env_volume = 0;  // without an envelope a key-off silences at once
  }
  if (in.panning_type & ENV_ON) envelope_step(ch, in, EnvelopeKind::PANNING);
  if (ch.released) fade_step(ch, in);

  const RowEffect* row_effects = effect_tables(m).row;
  if (cell.effect >= 1 && cell.effect < ROW_EFFECT_COUNT && row_effects[cell.effect]) {
    row_effects[cell.effect](ch, cell, cell.param, m, ctx);
  }
  channel_update(m, ch, s, in);
}

void tick_channel(Module& m, Channel& ch, const Cell& cell) {
  const Instrument& in = channel_instrument(m, ch);
  Sample& s = channel_sample(m, ch, in);
  RowContext ctx{false, &in, &s, ch.period, ch.volume, ch.panning};

  ch.volume_delta = 0;
  ch.pitch_delta = 0;
  ch.update_flags = 0;
  if (in.volume_type & ENV_ON) envelope_step(ch, in, EnvelopeKind::VOLUME);
  if (in.panning_type & ENV_ON) envelope_step(ch, in, EnvelopeKind::PANNING);
  if (ch.released) fade_step(ch, in);

  volume_column_tick(m, ch, cell.volume_byte);
  const TickEffect* tick_effects = effect_tables(m).tick;
  if (cell.effect < TICK_EFFECT_COUNT && tick_effects[cell.effect]) {
    tick_effects[cell.effect](ch, cell, cell.param >> 4, cell.param & 15, m, ctx);
  }
  channel_update(m, ch, s, in);
}

}  // namespace

const Instrument& channel_instrument(const Module& m, const Channel& ch) {
  uint32_t count = m.instrument_count & 0xFFu;
  return ch.instrument_index < count ? m.instruments[ch.instrument_index] : NO_INSTRUMENT;
}

Sample& channel_sample(Module& m, const Channel& ch, const Instrument& in) {
  return *sample_for_note(m, in, ch.note_index + 1);
}

void process_row(Module& m) {
  const Pattern& p = current_pattern(m);
  // A pattern stored without cells leaves every channel as it is.
  if (!p.cells) return;
  const Cell* cells = current_row_cells(m, p);
  RowContext ctx{};
  ctx.jump_seen = false;
  for (uint32_t c = 0; c < m.channel_count; ++c) {
    row_channel(m, m.channels[c], cells ? cells[c] : EMPTY_CELL, ctx);
  }
}

void process_tick(Module& m) {
  const Pattern& p = current_pattern(m);
  if (!p.cells) return;
  const Cell* cells = current_row_cells(m, p);
  for (uint32_t c = 0; c < m.channel_count; ++c) {
    tick_channel(m, m.channels[c], cells ? cells[c] : EMPTY_CELL);
  }
}

}  // namespace xm
