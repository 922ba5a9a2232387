// Instruments made from arithmetic alone, so the same bytes come out on every
// machine: looped waveforms with their attack and decay in the data (every format
// plays them alike, with or without envelopes), and drums from noise and pitch
// sweeps.
#pragma once

#include <cstdint>
#include <string>

#include "tools/modgen/song.h"

namespace fw::modgen {

enum class Waveform { kSquare, kPulse25, kPulse12, kSaw, kSoftSaw, kTriangle, kSine, kOrgan };

struct ToneShape {
  Waveform wave_ = Waveform::kSquare;
  int cycle_ = 32;  // frames per period; at rate 8363 Hz, 32 frames sound C4 on C-5
  int rate_ = kBaseRate;
  int attackFrames_ = 8;  // rise from silence
  int decayCycles_ = 24;  // periods from full level to the sustain level
  double sustain_ = 0.5;  // level of the looped tail, 0 for a one-shot that fades out
  double level_ = 0.9;    // peak, 1 = full scale
  int volume_ = 64;       // the sample's default volume
  bool sixteenBit_ = false;
};

Sample MakeTone(const std::string& name, const ToneShape& shape);

// Slowly beating, detuned saws for sustained chords (a 16-bit loop of `cycles`
// periods of `cycle` frames).
Sample MakePad(const std::string& name, int cycle, int rate, int volume);

// A struck sound with inharmonic partials that rings out (no loop).
Sample MakeBell(const std::string& name, int cycle, int rate, double seconds, int volume);

Sample MakeKick(const std::string& name, int volume);
Sample MakeSnare(const std::string& name, int volume);
Sample MakeHihat(const std::string& name, bool open, int volume);

// Frequency in Hz that a tone of `cycle` frames at `rate` sounds on C-5.
double ToneFrequency(int cycle, int rate);

}  // namespace fw::modgen
