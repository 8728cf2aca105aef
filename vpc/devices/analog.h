// The analogue stages between a sound device's converter and the line output, run on the
// device's samples: low-pass sections (a card's output filter, the speaker cone's inertia) and
// the AC coupling that takes the DC level off a line output.
#pragma once

namespace vpc {

// Two one-pole low-pass sections at one corner frequency: 12 dB per octave above it.
class LowPass {
 public:
  explicit LowPass(double corner_hz) : corner_(corner_hz) {}
  void set_rate(double frame_rate);
  float run(float x) {
    s1_ += a_ * (x - s1_);
    s2_ += a_ * (s1_ - s2_);
    return s2_;
  }

 private:
  double corner_;
  float a_ = 1.0f;
  float s1_ = 0, s2_ = 0;
};

// A one-pole high-pass with its corner at about 20 Hz: the coupling capacitor of a line output.
class DcBlocker {
 public:
  void set_rate(double frame_rate);
  float run(float x) {
    const float y = x - x1_ + r_ * y1_;
    x1_ = x;
    y1_ = y;
    return y;
  }

 private:
  float r_ = 0.9974f;
  float x1_ = 0, y1_ = 0;
};

}  // namespace vpc
