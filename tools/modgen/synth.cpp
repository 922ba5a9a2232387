/*
 * Computes instrument samples frame by frame as doubles and turns them into 16-bit PCM. Each maker
 * sizes a buffer, fills it from the waveform, sine, exponential or noise helpers, and hands it to
 * Finish, which clips, rounds and records rate and volume. Only the tone and pad makers then mark
 * a loop, and both lay out their data so that the loop's end meets its start. Decays multiply a
 * level by a constant factor per frame, so Exp runs once per decay, not once per frame.
 */
#include "tools/modgen/synth.h"

#include <algorithm>
#include <vector>

namespace fw::modgen {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kDrumRate = 2 * kBaseRate;

// Sine and exponential from plain arithmetic: the C library's versions may differ
// in the last bit between machines, and the committed music must not.
double Sin(double x) {
  // Takes off the nearest whole number of turns, so the series gets a small argument however far a
  // phase has run. The cast drops the fraction, hence the half added with the sign of x: 2.7 turns
  // become 3, -2.7 become -3.
  double turns = x / (2 * kPi);
  double whole =
      static_cast<double>(static_cast<long long>(turns >= 0 ? turns + 0.5 : turns - 0.5));
  x -= whole * 2 * kPi;  // now within [-pi, pi]
  if (x > kPi / 2) x = kPi - x;
  if (x < -kPi / 2) x = -kPi - x;
  double x2 = x * x;
  double term = x;
  double sum = x;
  for (int k = 1; k <= 8; ++k) {
    term *= -x2 / static_cast<double>((2 * k) * (2 * k + 1));
    sum += term;
  }
  return sum;
}

double Exp(double x) {
  int halvings = 0;
  // Each halving is undone by one squaring below: -4.6 is halved four times to -0.2875, and the
  // sum is squared four times. x must be finite, as an infinite one would never leave this loop.
  while (x > 0.5 || x < -0.5) {
    x /= 2;
    ++halvings;
  }
  double term = 1;
  double sum = 1;
  for (int k = 1; k <= 14; ++k) {
    term *= x / k;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i) sum *= sum;
  return sum;
}

// A small xorshift generator: the noise of the drums is the same on every run.
class Noise {
 public:
  // The seed must not be 0: shifts and xors keep a zero state at zero, and Next would return -1
  // for ever.
  explicit Noise(std::uint32_t seed) : state_(seed) {}
  double Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<double>(state_) / 2147483648.0 - 1.0;
  }

 private:
  std::uint32_t state_;
};

// Mixes above full scale are clipped here, so the makers need not normalise. The lowest result is
// -32767, which keeps both halves of a wave symmetric.
std::int16_t ToPcm(double v) {
  double scaled = std::clamp(v, -1.0, 1.0) * 32767.0;
  return static_cast<std::int16_t>(scaled >= 0 ? scaled + 0.5 : scaled - 0.5);
}

// One period of a waveform at phase t in [0, 1).
double Wave(Waveform wave, double t) {
  switch (wave) {
    case Waveform::kSquare:
      return t < 0.5 ? 1.0 : -1.0;
    case Waveform::kPulse25:
      return t < 0.25 ? 1.0 : -0.6;
    case Waveform::kPulse12:
      return t < 0.125 ? 1.0 : -0.4;
    case Waveform::kSaw:
      return 1.0 - 2.0 * t;
    case Waveform::kSoftSaw: {
      double sum = 0;
      for (int k = 1; k <= 6; ++k) sum += Sin(2 * kPi * k * t) / k;
      return sum * 0.6;
    }
    case Waveform::kTriangle:
      return t < 0.5 ? 4.0 * t - 1.0 : 3.0 - 4.0 * t;
    case Waveform::kSine:
      return Sin(2 * kPi * t);
    case Waveform::kOrgan:
      return 0.6 * Sin(2 * kPi * t) + 0.3 * Sin(4 * kPi * t) + 0.15 * Sin(6 * kPi * t);
  }
  return 0;
}

Sample Finish(const std::string& name, std::vector<double> data, int rate, int volume,
              bool sixteenBit) {
  Sample s;
  s.name_ = name;
  s.rate_ = rate;
  s.volume_ = volume;
  s.sixteenBit_ = sixteenBit;
  s.pcm_.reserve(data.size());
  for (double v : data) s.pcm_.push_back(ToPcm(v));
  return s;
}

}  // namespace

double ToneFrequency(int cycle, int rate) {
  return static_cast<double>(rate) / cycle;
}

Sample MakeTone(const std::string& name, const ToneShape& shape) {
  // The default shape decays over 24 * 32 = 768 frames, and frames 768 to 799 become the loop. The
  // decay is a whole number of periods, so the loop starts at phase 0. The attack has to end
  // within the decay, or its ramp would run into the loop.
  const int decayFrames = shape.decayCycles_ * shape.cycle_;
  const bool looped = shape.sustain_ > 0;
  const int total = decayFrames + (looped ? shape.cycle_ : 0);
  std::vector<double> data(static_cast<size_t>(total));
  // The decay falls to 1% of its height over the decay part, then the loop holds
  // the sustain level.
  const double fall = Exp(-4.6 / std::max(1, decayFrames));
  double decay = 1.0;
  for (int i = 0; i < total; ++i) {
    double envelope;
    if (i >= decayFrames) {
      envelope = shape.sustain_;
    } else {
      envelope = shape.sustain_ + (1.0 - shape.sustain_) * decay;
      decay *= fall;
      // A one-shot has no loop to settle into, so a straight ramp on top of the decay brings its
      // last frame almost to zero.
      if (!looped) envelope *= 1.0 - static_cast<double>(i) / decayFrames;
    }
    if (i < shape.attackFrames_) envelope *= static_cast<double>(i) / shape.attackFrames_;
    double t = static_cast<double>(i % shape.cycle_) / shape.cycle_;
    data[static_cast<size_t>(i)] = shape.level_ * envelope * Wave(shape.wave_, t);
  }
  Sample s = Finish(name, std::move(data), shape.rate_, shape.volume_, shape.sixteenBit_);
  if (looped) {
    s.loop_ = true;
    s.loopStart_ = static_cast<std::uint32_t>(decayFrames);
    s.loopLength_ = static_cast<std::uint32_t>(shape.cycle_);
  }
  return s;
}

Sample MakePad(const std::string& name, int cycle, int rate, int volume) {
  // The loop holds 64, 63 and 65 periods of three saws: their sum repeats exactly
  // at the loop's end and beats gently inside it.
  const int periods = 64;
  // Only whole numbers of periods in counts close the loop. A cycle of 64 gives a loop of 4096
  // frames and an attack of 2048.
  const int loop = cycle * periods;
  const int attack = loop / 2;
  std::vector<double> data(static_cast<size_t>(attack + loop));
  const int counts[3] = {periods, periods - 1, periods + 1};
  for (int i = 0; i < attack + loop; ++i) {
    // At that size frame 0 takes n = 2048 and frame 2048 takes n = 0, so the phase runs unbroken
    // from attack to loop.
    int n = (i - attack + loop) % loop;  // the attack repeats the loop's second half
    double v = 0;
    for (int c : counts) {
      for (int k = 1; k <= 8; ++k) {
        v += Sin(2 * kPi * k * c * static_cast<double>(n) / loop) / (k * 1.4);
      }
    }
    double envelope = i < attack ? static_cast<double>(i) / attack : 1.0;
    data[static_cast<size_t>(i)] = 0.28 * envelope * v;
  }
  Sample s = Finish(name, std::move(data), rate, volume, true);
  s.loop_ = true;
  s.loopStart_ = static_cast<std::uint32_t>(attack);
  s.loopLength_ = static_cast<std::uint32_t>(loop);
  return s;
}

Sample MakeBell(const std::string& name, int cycle, int rate, double seconds, int volume) {
  const int total = static_cast<int>(seconds * rate);
  std::vector<double> data(static_cast<size_t>(total));
  // Each row holds a frequency ratio, a starting level and the seconds it takes to fall to 1/e.
  // The upper partials die sooner, so the strike is brighter than the tail.
  const double partials[4][3] = {
      {1.0, 0.55, 0.9}, {2.0, 0.25, 0.5}, {2.76, 0.2, 0.25}, {5.4, 0.12, 0.08}};
  for (const auto& p : partials) {
    const double fall = Exp(-1.0 / (p[2] * rate));
    double level = p[1];
    for (int i = 0; i < total; ++i) {
      data[static_cast<size_t>(i)] += level * Sin(2 * kPi * p[0] * i / cycle);
      level *= fall;
    }
  }
  for (int i = 0; i < std::min(total, 16); ++i) data[static_cast<size_t>(i)] *= i / 16.0;
  return Finish(name, std::move(data), rate, volume, false);
}

Sample MakeKick(const std::string& name, int volume) {
  const int total = kDrumRate * 30 / 100;
  std::vector<double> data(static_cast<size_t>(total));
  Noise noise(0x1234567u);
  double phase = 0;
  const double sweep = Exp(-1.0 / (0.035 * kDrumRate));
  const double fall = Exp(-1.0 / (0.11 * kDrumRate));
  double bend = 1.0;
  double level = 1.0;
  for (int i = 0; i < total; ++i) {
    double frequency = 48.0 + 130.0 * bend;
    // The pitch falls from 178 Hz towards 48 Hz, so the phase is summed frame by frame;
    // multiplying the current frequency by i would make it jump.
    phase += frequency / kDrumRate;
    double click = i < kDrumRate / 500 ? 0.35 * noise.Next() : 0.0;
    data[static_cast<size_t>(i)] = level * Sin(2 * kPi * phase) + click;
    bend *= sweep;
    level *= fall;
  }
  return Finish(name, std::move(data), kDrumRate, volume, false);
}

Sample MakeSnare(const std::string& name, int volume) {
  const int total = kDrumRate * 22 / 100;
  std::vector<double> data(static_cast<size_t>(total));
  Noise noise(0xBADC0DEu);
  const double toneFall = Exp(-1.0 / (0.045 * kDrumRate));
  const double noiseFall = Exp(-1.0 / (0.07 * kDrumRate));
  double tone = 0.6;
  double hiss = 0.75;
  double previous = 0;
  for (int i = 0; i < total; ++i) {
    double n = noise.Next();
    double bright = n - 0.5 * previous;  // tilts the noise towards the highs
    previous = n;
    data[static_cast<size_t>(i)] = tone * Sin(2 * kPi * 185.0 * i / kDrumRate) + hiss * bright;
    tone *= toneFall;
    hiss *= noiseFall;
  }
  return Finish(name, std::move(data), kDrumRate, volume, false);
}

Sample MakeHihat(const std::string& name, bool open, int volume) {
  const int total = kDrumRate * (open ? 25 : 6) / 100;
  std::vector<double> data(static_cast<size_t>(total));
  Noise noise(open ? 0x5EED1u : 0x5EED2u);
  const double fall = Exp(-1.0 / ((open ? 0.08 : 0.014) * kDrumRate));
  double level = 0.8;
  double previous = 0;
  for (int i = 0; i < total; ++i) {
    double n = noise.Next();
    // The difference of two neighbours can reach 2, and 0.8 * 2 * 0.6 = 0.96 still stays below
    // full scale.
    data[static_cast<size_t>(i)] = level * (n - previous) * 0.6;  // only the highs
    previous = n;
    level *= fall;
  }
  return Finish(name, std::move(data), kDrumRate, volume, false);
}

}  // namespace fw::modgen
