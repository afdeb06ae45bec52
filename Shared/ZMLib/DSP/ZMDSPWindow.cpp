/*
 * Defines the eight window tables as globals and fills them once per process. fillWindows computes
 * each window over indices 0 to 255, then copies entry 255 into entry 256. One power-series helper
 * serves both the Kaiser table and I0. The reader's constructor triggers the fill before choosing
 * a table, while setSize and setWindowType only change the reader's own fields.
 */
#include "Shared/ZMLib/DSP/ZMDSPWindow.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

float triwindow[kWindowTableSize];
float hannwindow[kWindowTableSize];
float sinewindow[kWindowTableSize];
float tri5percent[kWindowTableSize];
float tukeywindow[kWindowTableSize];
float blackmanharriswindow[kWindowTableSize];
float kaiserwindow[kWindowTableSize];
float const1window[kWindowTableSize];

namespace {

constexpr float kTwoPiStep = 0.024639944f;   // 2 pi / 255
constexpr float kPiStep = 0.012319972f;      // pi / 255
constexpr float kFourPiStep = 0.049279887f;  // 4 pi / 255
constexpr float kSixPiStep = 0.07391983f;    // 6 pi / 255
constexpr float kKaiserAlpha = 25.132742f;   // 8 pi
constexpr float kKaiserStep = 0.007843138f;  // 2 / 255
constexpr int kMaxSeriesTerms = 1000;

// call_once lets concurrent first readers fill the tables exactly once; the others wait until the
// fill has finished.
std::once_flag s_windowsFilled;

// Sum of (a^k / k!)^2 for k = 0, 1, 2, ...: starts from 1 + a^2 and adds
// terms while the last one added exceeds 1e-6. Each root term is the
// previous one times a / k, so that nothing overflows for large a.
float besselSeries(float a) {
    float root = a;
    float term = a * a;
    float sum = 1.0f + term;
    // The loop also stops after kMaxSeriesTerms terms, whatever the last term is; a = 0 gives term
    // 0 and a sum of 1.
    for (int k = 2; term > 1e-6f && k < kMaxSeriesTerms; ++k) {
        root *= a / static_cast<float>(k);
        term = root * root;
        sum += term;
    }
    return sum;
}

void fillWindows() {
    for (int i = 0; i < kWindowPoints; ++i) {
        const float fi = static_cast<float>(i);
        hannwindow[i] = 0.5f - 0.5f * std::cos(kTwoPiStep * fi);
        sinewindow[i] = std::sin(kPiStep * fi);
        blackmanharriswindow[i] = 0.3635819f - 0.4891775f * std::cos(kTwoPiStep * fi)
                                  + 0.1365995f * std::cos(kFourPiStep * fi) - 0.0106411f * std::cos(kSixPiStep * fi);
        const1window[i] = 1.0f;
    }
    // Both triangle tables are built from the two ends inward, so they are symmetric: triwindow[i]
    // = i / 128 rises to 127/128 at i = 127, and tri5percent's ramp is held at 1, leaving its
    // middle flat.
    for (int i = 0; i < kWindowPoints / 2; ++i) {
        const float tri = static_cast<float>(static_cast<double>(i) / 128.0);
        triwindow[i] = tri;
        triwindow[kWindowPoints - 1 - i] = tri;
        float ramp = 0.041666668f * static_cast<float>(i);
        if (ramp > 1.0f)
            ramp = 1.0f;
        tri5percent[i] = ramp;
        tri5percent[kWindowPoints - 1 - i] = ramp;
    }
    for (int i = 0; i < kWindowPoints; ++i)
        tukeywindow[i] = 1.0f;
    // The Tukey edges reuse every second Hann entry, indices 0 to 126, which is Hann's rising half
    // at half resolution; the middle stays 1.
    for (int j = 0; j < 64; ++j) {
        tukeywindow[j] = hannwindow[2 * j];
        tukeywindow[kWindowPoints - 1 - j] = hannwindow[2 * j];
    }
    const float norm = besselSeries(kKaiserAlpha);
    for (int i = 0; i < kWindowPoints; ++i) {
        // v runs from -1 at i = 0 to about 1 at i = 255. w is held at 0 so that rounding past |v|
        // = 1 never reaches sqrt of a negative number, and dividing by the series at full alpha
        // puts the peak near 1.
        const float v = kKaiserStep * static_cast<float>(i) - 1.0f;
        float w = 1.0f - v * v;
        if (!(w > 0.0f))
            w = 0.0f;
        kaiserwindow[i] = besselSeries(kKaiserAlpha * std::sqrt(w)) / norm;
    }
    // The extra entry lets getValue read table[j + 1] at j = 255 without leaving the array.
    for (float* t : {triwindow, hannwindow, sinewindow, tri5percent, tukeywindow, blackmanharriswindow, kaiserwindow,
                     const1window})
        t[kWindowPoints] = t[kWindowPoints - 1];
}

}  // namespace

float I0(float x) {
    // I0(x) is the sum of ((x/2)^k / k!)^2, so the helper takes x / 2.
    return besselSeries(x * 0.5f);
}

void ZMDSPWindow::initWindows() {
    std::call_once(s_windowsFilled, fillWindows);
}

const float* ZMDSPWindow::tableForType(int type) {
    switch (type) {
    case kWindowTri:
        return triwindow;
    case kWindowHann:
        return hannwindow;
    case kWindowSine:
        return sinewindow;
    case kWindowTri5Percent:
        return tri5percent;
    case kWindowTukey:
        return tukeywindow;
    case kWindowBlackmanHarris:
        return blackmanharriswindow;
    case kWindowKaiser:
        return kaiserwindow;
    case kWindowConst1:
        return const1window;
    default:
        return nullptr;
    }
}

// The fields get defined values before setSize computes the rest.
ZMDSPWindow::ZMDSPWindow(unsigned sizeArg) : table(triwindow), start(0), size(0), invSize(0.0) {
    initWindows();
    setSize(sizeArg);
}

void ZMDSPWindow::setSize(unsigned sizeArg) {
    // The unsigned size is read as an int. For example, 512 gives start 0, size 512 and invSize
    // 1/512. A value beyond the int range turns negative, so -256 gives start -256, size 0, a span
    // of 256 and invSize 1/256.
    const int s = static_cast<int>(sizeArg);
    if (s < 0) {
        start = s;
        size = 0;
    } else {
        start = 0;
        size = s;
    }
    const float span = std::fabs(static_cast<float>(size) - static_cast<float>(start));
    // A zero span leaves invSize 0, so getValue then always reads table[0].
    invSize = span > 0.0f ? static_cast<double>(1.0f / span) : 0.0;
}

void ZMDSPWindow::setWindowType(ZMDSPWindowTypes type) {
    // An unknown type yields null and leaves the table as it was.
    if (const float* t = tableForType(type))
        table = t;
}
