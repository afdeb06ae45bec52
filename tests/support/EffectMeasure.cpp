/*
 * Turns effect output into numbers: a least-squares fit for one sine's amplitude, a direct
 * transform at one frequency for an impulse response's gain, a zero-padded FFT with peak
 * interpolation for the strongest frequency, and a Schroeder decay fit for T30. The helpers
 * solve3, fft and t30FromEnergy serve only these functions, and both t30Seconds forms share
 * t30FromEnergy. Nothing keeps state between calls.
 */
#include "tests/support/EffectMeasure.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

namespace testsupport {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Solves the symmetric 3x3 system a x = b by Gaussian elimination with
// partial pivoting; false when singular.
bool solve3(double a[3][3], double b[3], double x[3]) {
    for (int col = 0; col < 3; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col]))
                pivot = r;
        // A near-zero pivot means dependent columns: at freq 0 the sine column is all zero, so
        // sineAmplitude gets false here and returns 0.
        if (std::fabs(a[pivot][col]) < 1e-12)
            return false;
        // Swapping a[col] swaps whole three-element rows, and b goes with them, so the system
        // stays the same.
        std::swap(a[col], a[pivot]);
        std::swap(b[col], b[pivot]);
        for (int r = col + 1; r < 3; ++r) {
            const double f = a[r][col] / a[col][col];
            for (int c = col; c < 3; ++c)
                a[r][c] -= f * a[col][c];
            b[r] -= f * b[col];
        }
    }
    // Back substitution from the last row: x[c] for c > r is already solved when row r uses it.
    for (int r = 2; r >= 0; --r) {
        double s = b[r];
        for (int c = r + 1; c < 3; ++c)
            s -= a[r][c] * x[c];
        x[r] = s / a[r][r];
    }
    return true;
}

// In-place iterative radix-2 FFT; data.size() is a power of two.
void fft(std::vector<std::complex<double>>& data) {
    const std::size_t n = data.size();
    // Bit-reversal permutation: j is i's reversed index, stepped by a carry from the top bit down.
    // Swapping only when i < j swaps each pair once.
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        // Twiddle step for this stage: len 2 gives w = -1, len 4 gives w = -i.
        const std::complex<double> w = std::polar(1.0, -kTwoPi / static_cast<double>(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1.0;
            for (std::size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = data[i + k];
                const std::complex<double> v = data[i + k + len / 2] * wk;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
                wk *= w;
            }
        }
    }
}

// T30 from an energy sequence e[i] (sum of squares per sample).
double t30FromEnergy(const std::vector<double>& e, double sampleRate) {
    const std::size_t n = e.size();
    // remaining[i] is the energy from sample i to the end. The extra zero at n lets the loop read
    // remaining[i + 1] for the last sample.
    std::vector<double> remaining(n + 1, 0.0);
    for (std::size_t i = n; i-- > 0;)
        remaining[i] = remaining[i + 1] + e[i];
    const double total = remaining[0];
    // The negated test also rejects a NaN total.
    if (!(total > 0.0) || !std::isfinite(total))
        return -1.0;
    // Least-squares line through the decay curve between -5 and -35 dB.
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    long points = 0;
    bool reached = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Energy that runs out before -35 dB still counts as a finished decay.
        if (remaining[i] <= 0.0) {
            reached = true;
            break;
        }
        const double db = 10.0 * std::log10(remaining[i] / total);
        if (db > -5.0)
            continue;
        if (db < -35.0) {
            reached = true;
            break;
        }
        const double x = static_cast<double>(i);
        sx += x;
        sy += db;
        sxx += x * x;
        sxy += x * db;
        ++points;
    }
    // One point leaves the slope's denominator at zero.
    if (!reached || points < 2)
        return -1.0;
    // Least-squares slope. Example: a fall of 1 dB every 441 samples gives slope -1/441, so at
    // 44100 Hz T30 = 60 × 441 / 44100 = 0.6 s.
    const double slope = (points * sxy - sx * sy) / (points * sxx - sx * sx);  // dB per sample
    if (!(slope < 0.0))
        return -1.0;
    return -60.0 / slope / sampleRate;
}

}  // namespace

std::span<const float> tail(std::span<const float> x, std::size_t n) {
    return n >= x.size() ? x : x.subspan(x.size() - n);
}

double sineAmplitude(std::span<const float> x, double freq, double sampleRate) {
    const double w = kTwoPi * freq / sampleRate;
    double a[3][3] = {};
    double b[3] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        // Columns sine, cosine and constant. a and b build the normal equations; the constant's
        // coefficient takes any offset and is dropped from the result.
        const double basis[3] = {std::sin(w * static_cast<double>(i)), std::cos(w * static_cast<double>(i)), 1.0};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c)
                a[r][c] += basis[r] * basis[c];
            b[r] += basis[r] * static_cast<double>(x[i]);
        }
    }
    double coef[3] = {};
    if (!solve3(a, b, coef))
        return 0.0;
    return std::hypot(coef[0], coef[1]);
}

double responseMagnitude(std::span<const float> ir, double freq, double sampleRate) {
    const double w = kTwoPi * freq / sampleRate;
    double re = 0.0, im = 0.0;
    for (std::size_t k = 0; k < ir.size(); ++k) {
        re += static_cast<double>(ir[k]) * std::cos(w * static_cast<double>(k));
        // The sine term is subtracted because e^(-iwk) = cos wk - i sin wk.
        im -= static_cast<double>(ir[k]) * std::sin(w * static_cast<double>(k));
    }
    return std::hypot(re, im);
}

double rms(std::span<const float> x) {
    if (x.empty())
        return 0.0;
    double s = 0.0;
    for (float v : x)
        s += static_cast<double>(v) * static_cast<double>(v);
    return std::sqrt(s / static_cast<double>(x.size()));
}

double peak(std::span<const float> x) {
    double p = 0.0;
    for (float v : x)
        p = std::max(p, std::fabs(static_cast<double>(v)));
    return p;
}

double toDb(double gain) {
    if (gain <= 0.0)
        return -std::numeric_limits<double>::infinity();
    return 20.0 * std::log10(gain);
}

double dominantFrequency(std::span<const float> x, double sampleRate) {
    const std::size_t n = x.size();
    if (n < 4)
        return 0.0;
    std::size_t size = 1;
    // Smallest power of two at least 4n: n = 1000 gives 4096, so bins are sampleRate / 4096 apart.
    while (size < 4 * n)
        size <<= 1;
    std::vector<std::complex<double>> data(size);
    for (std::size_t i = 0; i < n; ++i) {
        // Hann window over n - 1, so both end samples are weighted 0; n >= 4 keeps the divisor
        // nonzero.
        const double window = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n - 1));
        data[i] = static_cast<double>(x[i]) * window;
    }
    fft(data);
    std::size_t best = 0;
    double bestMag = 0.0;
    // Bin 0 (DC) is skipped, and stopping below size / 2 keeps best + 1 inside the array.
    for (std::size_t k = 1; k < size / 2; ++k) {
        const double m = std::abs(data[k]);
        if (m > bestMag) {
            bestMag = m;
            best = k;
        }
    }
    if (best == 0 || !(bestMag > 0.0))
        return 0.0;
    // Parabola through the log magnitudes of the peak and its neighbours.
    double offset = 0.0;
    const double l = std::abs(data[best - 1]), c = bestMag, r = std::abs(data[best + 1]);
    if (l > 0.0 && r > 0.0) {
        const double a = std::log(l), b = std::log(c), g = std::log(r);
        // The parabola's vertex is used only when the three log magnitudes curve downward.
        const double denom = a - 2.0 * b + g;
        if (denom < 0.0)
            offset = 0.5 * (a - g) / denom;
    }
    // Bin to Hz: best 93, offset 0.2, size 4096 and 44100 Hz give 93.2 × 44100 / 4096 ≈ 1003.4 Hz.
    return (static_cast<double>(best) + offset) * sampleRate / static_cast<double>(size);
}

double t30Seconds(std::span<const float> x, double sampleRate) {
    std::vector<double> e(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        e[i] = static_cast<double>(x[i]) * static_cast<double>(x[i]);
    return t30FromEnergy(e, sampleRate);
}

double t30Seconds(const StereoBuffer& x, double sampleRate) {
    std::vector<double> e(x.size());
    // Both channels' energy is summed per sample, so the decay is that of the pair.
    for (std::size_t i = 0; i < x.size(); ++i)
        e[i] = static_cast<double>(x.left[i]) * static_cast<double>(x.left[i])
               + static_cast<double>(x.right[i]) * static_cast<double>(x.right[i]);
    return t30FromEnergy(e, sampleRate);
}

bool allFinite(std::span<const float> x) {
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

bool allFinite(const StereoBuffer& x) {
    return allFinite(x.left) && allFinite(x.right);
}

bool sameSamples(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(float)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i])))
            return false;
    return true;
}

}  // namespace testsupport
