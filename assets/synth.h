// Small deterministic synthesis helpers for the sampled instruments of our generated music:
// noise, filters, additive periodic waves with seamless loops, conversion to 16-bit PCM.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace synth {

constexpr double pi = 3.14159265358979323846;

// Samples are made at the rate at which an XM sample with relative note +24 plays at C-4
// (8363 Hz x 4); a period of 128 frames then sounds as C-4.
constexpr double rate = 33452.0;
constexpr int c4_period = 128;

// Linear congruential noise in [-1, 1), the same on every machine.
struct Noise {
    uint32_t state;
    explicit Noise(uint32_t seed) : state(seed) {}
    double next() {
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
};

// One-pole high-pass and low-pass filters, coefficient from a cut-off frequency in Hz.
struct HighPass {
    double a, x1 = 0, y1 = 0;
    explicit HighPass(double cutoff) : a(1.0 / (1.0 + 2.0 * pi * cutoff / rate)) {}
    double operator()(double x) {
        y1 = a * (y1 + x - x1);
        x1 = x;
        return y1;
    }
};
struct LowPass {
    double a, y1 = 0;
    explicit LowPass(double cutoff) : a(1.0 - std::exp(-2.0 * pi * cutoff / rate)) {}
    double operator()(double x) {
        y1 += a * (x - y1);
        return y1;
    }
};

inline int frames_for(double seconds) { return static_cast<int>(seconds * rate); }

// A sum of sine partials that each make a whole number of cycles over `frames`, so the result
// loops seamlessly from its last frame to its first.
struct Partial {
    int cycles;
    double amplitude;
    double phase;
};
inline void add_periodic(std::vector<double>& out, const std::vector<Partial>& partials) {
    const double n = static_cast<double>(out.size());
    for (const Partial& p : partials) {
        const double w = 2.0 * pi * p.cycles / n;
        for (size_t i = 0; i < out.size(); ++i) out[i] += p.amplitude * std::sin(w * static_cast<double>(i) + p.phase);
    }
}

// Harmonics 1..count of a band-limited sawtooth whose fundamental makes `cycles` cycles over
// the loop, softened by a gentle low-pass around harmonic `soft` and scaled by `gain`.
inline void add_saw(std::vector<Partial>& partials, int cycles, int count, double soft, double gain, double phase) {
    for (int h = 1; h <= count; ++h) {
        const double lp = 1.0 / (1.0 + (h / soft) * (h / soft));
        partials.push_back({cycles * h, gain * lp / h, phase * h});
    }
}

// Scales the signal so that its largest magnitude becomes `peak` of full scale.
inline std::vector<int16_t> to_pcm(const std::vector<double>& x, double peak) {
    double m = 0;
    for (double v : x) m = std::fmax(m, std::fabs(v));
    const double k = m > 0 ? peak * 32767.0 / m : 0.0;
    std::vector<int16_t> pcm(x.size());
    for (size_t i = 0; i < x.size(); ++i) pcm[i] = static_cast<int16_t>(std::lround(x[i] * k));
    return pcm;
}

}  // namespace synth
