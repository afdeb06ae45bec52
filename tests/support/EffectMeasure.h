#pragma once
// Measurements of effect output, as a listener would judge it: level,
// spectrum, decay, and whether anything went non-finite.
//
//   auto in = makeSine(44100, 1000, 44100);          // steady sine
//   driver.processBuffer(in, 64);
//   double gain = sineAmplitude(tail(in.left, 22050), 1000, 44100) / 0.5;
//
//   auto ir = makeImpulse(88200);                    // impulse response
//   driver.processBuffer(ir, 64);
//   double g = responseMagnitude(ir.left, 1000, 44100);
//   double t = t30Seconds(ir, 44100);
#include "tests/support/EffectSignals.h"

#include <cstddef>
#include <span>

namespace testsupport {

// The last n samples of x (all of x when it is shorter): skips a transient.
std::span<const float> tail(std::span<const float> x, std::size_t n);

// Peak amplitude of the component at freq (0 < freq < sampleRate / 2) of a
// steady signal: a least-squares fit of sine, cosine and offset at exactly
// that frequency, so it does not depend on where freq falls between FFT
// bins. Use whole seconds or many periods for accuracy.
double sineAmplitude(std::span<const float> x, double freq, double sampleRate);

// Magnitude at freq of the frequency response whose impulse response is ir
// (the linear gain of a unit impulse's response): |sum h[k] e^(-i w k)|.
// The response should have decayed within ir.
double responseMagnitude(std::span<const float> ir, double freq, double sampleRate);

double rms(std::span<const float> x);   // 0 for an empty signal
double peak(std::span<const float> x);  // largest magnitude; 0 for an empty signal

// 20 log10(gain); -inf for 0.
double toDb(double gain);

// Frequency in Hz of the strongest spectral peak (Hann window, zero-padded
// FFT, interpolated between bins); 0 for silence. Accurate to a small
// fraction of sampleRate / x.size().
double dominantFrequency(std::span<const float> x, double sampleRate);

// Reverberation time T30 in seconds from the backward-integrated energy
// decay (Schroeder): the slope of a least-squares line through the decay
// curve from -5 dB to -35 dB, extended to 60 dB. The buffer should hold the
// whole decay, down to about -60 dB; -1 when the curve never reaches -35 dB
// or the signal is silent. The stereo form integrates both channels' energy.
double t30Seconds(std::span<const float> x, double sampleRate);
double t30Seconds(const StereoBuffer& x, double sampleRate);

// True when no sample is NaN or infinite.
bool allFinite(std::span<const float> x);
bool allFinite(const StereoBuffer& x);

// True when both spans hold the same bits, sample by sample, a NaN counting
// as any NaN: which operand's NaN an addition or multiplication passes on,
// and so its sign, is the compiler's choice, not the code's.
bool sameSamples(std::span<const float> a, std::span<const float> b);

}  // namespace testsupport
