// Synthesis of the music's samples and the instruments that carry them.
#include "tools/assets/music/instruments.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace music {
namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double MIDDLE_C_HZ = 261.6255653005986;  // C-4 in concert pitch
constexpr double C4_RATE = 8363.0;                  // playback rate of C-4 without tuning
constexpr double DRUM_RATE = 2 * C4_RATE;           // drums are played at C-5

// Deterministic noise in -1..1 (xorshift), the same on every machine.
class Noise {
 public:
  double next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return state_ / 2147483648.0 - 1.0;
  }

 private:
  uint32_t state_ = 0x12345678u;
};

struct Partial {
  double harmonic;
  double amplitude;
};

// Relative note and fine-tune that make note C-4 sound at middle C for a
// waveform repeating every period_frames frames. The linear frequency table
// resolves fine-tune in steps of two (1/64 semitone).
void tune(xmw::Sample& s, double period_frames) {
  double semitones = 12.0 * std::log2(MIDDLE_C_HZ * period_frames / C4_RATE);
  long rel = std::lround(semitones);
  long steps = std::lround((semitones - static_cast<double>(rel)) * 64.0);
  s.relative_note = static_cast<int8_t>(rel);
  s.finetune = static_cast<int8_t>(2 * steps);
}

// Scales to the given peak and rounds to signed 8-bit values.
std::vector<int16_t> to_pcm8(const std::vector<double>& v, double peak) {
  double m = 1e-12;
  for (double x : v) m = std::max(m, std::abs(x));
  std::vector<int16_t> out;
  out.reserve(v.size());
  for (double x : v) out.push_back(static_cast<int16_t>(std::clamp(std::lround(x * peak / m), -128L, 127L)));
  return out;
}

// A cosine-phase harmonic waveform. Every partial is at an extreme at each
// multiple of half a period, so a ping-pong loop over half a period (or a
// forward loop over whole periods) turns without a kink. The attack partials
// fade out over the first attack_frames frames.
std::vector<double> harmonic_wave(int frames, double period, const std::vector<Partial>& steady,
                                  const std::vector<Partial>& attack, int attack_frames) {
  std::vector<double> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    double phase = 2 * PI * i / period;
    double x = 0;
    for (const Partial& p : steady) x += p.amplitude * std::cos(p.harmonic * phase);
    if (i < attack_frames) {
      double fade = 1.0 - static_cast<double>(i) / attack_frames;
      for (const Partial& p : attack) x += p.amplitude * fade * fade * std::cos(p.harmonic * phase);
    }
    v[static_cast<size_t>(i)] = x;
  }
  return v;
}

// Ping-pong sample: the attack, then half a period that the loop plays forward
// and back, which makes one whole period.
xmw::Sample pingpong(double half_period, const std::vector<Partial>& steady, const std::vector<Partial>& attack,
                     int attack_halves, double peak) {
  int half = static_cast<int>(half_period);
  int attack_frames = attack_halves * half;
  xmw::Sample s = xmw::Sample::pcm8(to_pcm8(harmonic_wave(attack_frames + half, 2 * half_period, steady, attack, attack_frames), peak));
  s.loop_type = 2;
  s.loop_start = static_cast<uint32_t>(attack_frames);
  s.loop_length = static_cast<uint32_t>(half);
  tune(s, 2 * half_period);
  return s;
}

xmw::Envelope envelope(std::vector<xmw::EnvelopePoint> points, uint8_t type, uint8_t sustain = 0) {
  xmw::Envelope e;
  e.points = std::move(points);
  e.type = type;
  e.sustain = sustain;
  return e;
}

xmw::Instrument with_sample(const char* name, xmw::Sample s) {
  xmw::Instrument ins;
  ins.name = name;
  s.name = name;
  ins.samples.push_back(std::move(s));
  return ins;
}

xmw::Instrument bass() {
  xmw::Sample s = pingpong(64, {{1, 1.0}, {2, 0.55}, {3, 0.3}, {4, 0.16}, {5, 0.08}, {6, 0.04}},
                           {{2, 0.3}, {3, 0.3}, {7, 0.25}, {8, 0.2}, {10, 0.12}, {12, 0.08}}, 8, 108);
  s.volume = 56;
  return with_sample("bass", std::move(s));
}

xmw::Instrument bell() {
  xmw::Sample s = pingpong(32, {{1, 1.0}, {2, 0.1}, {4, 0.35}, {6, 0.06}},
                           {{3, 0.3}, {5, 0.35}, {8, 0.25}, {11, 0.15}}, 24, 110);
  s.volume = 50;
  s.panning = 168;
  xmw::Instrument ins = with_sample("bell", std::move(s));
  // A struck bell: it dies away on its own, key-off or not.
  ins.volume = envelope({{0, 64}, {2, 52}, {6, 40}, {14, 28}, {30, 16}, {60, 6}, {110, 0}}, 1);
  return ins;
}

xmw::Instrument lead() {
  xmw::Sample s = pingpong(64, {{1, 1.0}, {2, 0.3}, {3, 0.45}, {4, 0.12}, {5, 0.2}, {6, 0.05}, {7, 0.08}},
                           {{6, 0.1}, {8, 0.08}, {9, 0.06}}, 4, 104);
  s.volume = 58;
  xmw::Instrument ins = with_sample("lead", std::move(s));
  // Held at the sustain point until key-off, then released.
  ins.volume = envelope({{0, 36}, {2, 64}, {6, 56}, {12, 50}, {20, 26}, {36, 0}}, 1 | 2, 3);
  ins.fadeout = 384;
  ins.vibrato_type = 0;
  ins.vibrato_sweep = 43;
  ins.vibrato_depth = 15;
  ins.vibrato_rate = 31;
  return ins;
}

xmw::Instrument sine() {
  const int period = 64, attack = 4 * period;
  std::vector<double> v = harmonic_wave(attack + period, period, {{1, 1.0}}, {{2, 0.5}, {3, 0.3}}, attack);
  xmw::Sample s = xmw::Sample::pcm8(to_pcm8(v, 112));
  s.loop_type = 1;
  s.loop_start = attack;
  s.loop_length = period;
  s.volume = 64;
  tune(s, period);
  return with_sample("sine", std::move(s));
}

// One-pole filters over a buffer.
void high_pass(std::vector<double>& v, double cutoff_hz, double rate) {
  double a = 1.0 / (1.0 + 2 * PI * cutoff_hz / rate), prev_in = 0, prev_out = 0;
  for (double& x : v) {
    double y = a * (prev_out + x - prev_in);
    prev_in = x;
    prev_out = y;
    x = y;
  }
}

void low_pass(std::vector<double>& v, double cutoff_hz, double rate) {
  double k = 1.0 - std::exp(-2 * PI * cutoff_hz / rate), y = 0;
  for (double& x : v) x = y += k * (x - y);
}

// Fades the last frames of a one-shot region to silence.
void fade_tail(std::vector<double>& v, int frames) {
  int n = static_cast<int>(v.size());
  for (int i = 0; i < frames; ++i) v[static_cast<size_t>(n - 1 - i)] *= 0.5 - 0.5 * std::cos(PI * i / frames);
}

std::vector<double> noise(Noise& rng, int frames) {
  std::vector<double> v(static_cast<size_t>(frames));
  for (double& x : v) x = rng.next();
  return v;
}

// Regions of DRUM_REGION_FRAMES frames: snare, sleigh bells, hi-hat (one-shots
// that die away before their region ends) and a steady shaker, which loops.
xmw::Instrument drums() {
  const int n = DRUM_REGION_FRAMES;
  const double rate = DRUM_RATE;
  Noise rng;
  std::vector<double> all;

  std::vector<double> snare = noise(rng, n);
  high_pass(snare, 900, rate);
  low_pass(snare, 5000, rate);
  for (int i = 0; i < n; ++i) {
    double t = i / rate;
    snare[static_cast<size_t>(i)] = snare[static_cast<size_t>(i)] * 2.2 * std::exp(-t / 0.035) +
                                    0.8 * std::sin(2 * PI * 185 * t) * std::exp(-t / 0.03) +
                                    0.3 * std::sin(2 * PI * 330 * t) * std::exp(-t / 0.02);
  }
  fade_tail(snare, 200);
  std::vector<int16_t> pcm = to_pcm8(snare, 120);

  std::vector<double> bells = noise(rng, n);
  high_pass(bells, 4000, rate);
  const double freqs[] = {2730, 3460, 4190, 5080, 5910, 6820};
  const double hits[][2] = {{0.0, 1.0}, {0.027, 0.7}, {0.056, 0.9}, {0.083, 0.55}};
  for (int i = 0; i < n; ++i) {
    double t = i / rate, ring = 0, shake = 0;
    for (int k = 0; k < 6; ++k) ring += std::sin(2 * PI * freqs[k] * t + k * 1.7) * (1.0 - 0.08 * k);
    for (const auto& h : hits)
      if (t >= h[0]) shake += h[1] * std::exp(-(t - h[0]) / 0.016);
    bells[static_cast<size_t>(i)] = (0.5 * bells[static_cast<size_t>(i)] + 0.25 * ring) * shake;
  }
  fade_tail(bells, 200);
  std::vector<int16_t> part = to_pcm8(bells, 110);
  pcm.insert(pcm.end(), part.begin(), part.end());

  std::vector<double> hat = noise(rng, n);
  high_pass(hat, 6000, rate);
  for (int i = 0; i < n; ++i) hat[static_cast<size_t>(i)] *= std::exp(-i / rate / 0.012);
  fade_tail(hat, 200);
  part = to_pcm8(hat, 100);
  pcm.insert(pcm.end(), part.begin(), part.end());

  std::vector<double> shaker = noise(rng, n);
  high_pass(shaker, 5000, rate);
  part = to_pcm8(shaker, 80);
  pcm.insert(pcm.end(), part.begin(), part.end());

  xmw::Sample s = xmw::Sample::pcm8(std::move(pcm));
  s.loop_type = 1;
  s.loop_start = 3 * n;
  s.loop_length = n;
  s.volume = 48;
  s.panning = 104;
  s.relative_note = 0;  // C-5 plays the regions at the rate they were made for
  return with_sample("drums", std::move(s));
}

}  // namespace

std::vector<xmw::Instrument> make_instruments() {
  std::vector<xmw::Instrument> all(INSTRUMENT_COUNT);
  all[SILENCE - 1] = with_sample("silence", xmw::Sample::pcm8({}));
  all[BASS - 1] = bass();
  all[BELL - 1] = bell();
  all[DRUMS - 1] = drums();
  all[SINE - 1] = sine();
  all[LEAD - 1] = lead();
  return all;
}

}  // namespace music
