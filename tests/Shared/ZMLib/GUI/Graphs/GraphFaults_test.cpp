// Bad input to the renderer and the graph views, one table: values outside
// 0 to 1, rects too low, short rings and stray write positions, cycle counts
// out of range, a narrow waveform, envelope values out of range, a flexible
// view without a curve. Each case gives what it draws (pixels or values)
// and what it must equal: the sound input it stands for, or the untouched
// probe. The sanitizers watch every write.
#include "Shared/ZMLib/GUI/Graphs/ZMAHDSRView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMEnvelopeView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMTableFlexView.h"
#include "Shared/ZMLib/GUI/Graphs/ZMWaveFormView.h"
#include "tests/support/gui/RasterProbes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace graphfaults_test {
namespace {

using testsupport::allWords;
using testsupport::ProbeRenderer;
using testsupport::ProbeScreen;

using Picture = std::vector<double>;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

Picture words(const ZMRawBlit& b) {
    const std::vector<std::uint32_t> w = allWords(b);
    return Picture(w.begin(), w.end());
}

Picture row(const float* values, int count) {
    return Picture(values, values + count);
}

// All three styles of a 40 x 30 renderer over a row of one value.
Picture styles(float v) {
    Picture out;
    for (int style = 0; style < 3; ++style) {
        ProbeRenderer p(40, 30);
        for (int i = 0; i <= 40; ++i) {
            p.renderer.values[i] = i % 7 == 3 ? v : 0.5f;
        }
        if (style == 0) {
            p.renderer.bufferDrawFillRaw(0);
        } else if (style == 1) {
            p.renderer.bufferDrawFillInvertRaw();
        } else {
            p.renderer.bufferDrawFillBipolarRaw();
        }
        const Picture w = words(*p.renderer.pixelBuffer);
        out.insert(out.end(), w.begin(), w.end());
    }
    return out;
}

// A renderer of w x h whose pixels are all opaque black, rendered over.
Picture renderOnce(CCoord w, CCoord h, float v) {
    ProbeRenderer p(w, h);
    p.renderer.pixelBuffer->fill(CColor{0, 0, 0, 255});
    for (int i = 0; i <= w; ++i) {
        p.renderer.values[i] = v;
    }
    p.renderer.bufferDrawFillRaw(0);
    p.renderer.bufferDrawFillBipolarRaw();
    p.renderer.bufferDrawFillRawSplit(static_cast<unsigned>(w) + 50, kWhiteCColor);
    return words(*p.renderer.pixelBuffer);
}

Picture untouched(CCoord w, CCoord h) {
    ProbeRenderer p(w, h);
    p.renderer.pixelBuffer->fill(CColor{0, 0, 0, 255});
    return words(*p.renderer.pixelBuffer);
}

// The value row a ring renderer of 256 columns takes from a ring.
Picture ringRow(unsigned length, unsigned position, float* ring, bool withPosition = true) {
    ZMBufferDrawAuto a(CRect(0, 0, 256, 40), ring, withPosition ? &position : nullptr, length);
    std::fill(a.renderer.values.get(), a.renderer.values.get() + 257, 0.77f);
    a.prepareDraw();
    return row(a.renderer.values.get(), 256);
}

std::vector<float> rampRing(unsigned length) {
    std::vector<float> ring(length);
    for (unsigned i = 0; i < length; ++i) {
        ring[i] = static_cast<float>(i) / static_cast<float>(length);
    }
    return ring;
}

// A waveform view's value row and pixels after its first draw.
Picture wave(CCoord w, float shape, float cycles, bool bothSources = true) {
    ZMWaveFormView view(CRect(0, 0, w, 30), nullptr, 0, nullptr);
    view.setColors(testsupport::kProbeLine, testsupport::kProbeBackground, testsupport::kProbeFill);
    view.shapeSource = &shape;
    view.cyclesSource = bothSources ? &cycles : nullptr;
    ProbeScreen screen;
    view.draw(&screen.context);
    view.update(nullptr);
    Picture out = row(view.renderer.values.get(), static_cast<int>(w));
    const Picture p = words(*view.renderer.pixelBuffer);
    out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Both envelope views' value rows over the five values.
Picture envelopes(std::vector<float> stages) {
    CRect r(0, 0, 100, 30);
    ZMEnvelopeView envelope(r, nullptr, 0, nullptr);
    ZMAHDSRView ahdsr(r, nullptr, 0, nullptr, false);
    float* p = stages.data();
    envelope.attackSource = ahdsr.attackSource = p;
    envelope.holdSource = ahdsr.holdSource = p + 1;
    envelope.decaySource = ahdsr.decaySource = p + 2;
    envelope.sustainSource = ahdsr.sustainSource = p + 3;
    envelope.releaseSource = ahdsr.releaseSource = p + 4;
    ProbeScreen screen;
    envelope.draw(&screen.context);
    envelope.update(nullptr);
    ahdsr.update(nullptr);
    ahdsr.draw(&screen.context);
    ahdsr.draw(&screen.context);
    Picture out = row(envelope.renderer.values.get(), 100);
    const Picture a = row(ahdsr.renderer.values.get(), 100);
    out.insert(out.end(), a.begin(), a.end());
    return out;
}

// A flexible view's pixels after a draw and a tick, on a source of n points
// (none for n < 0).
struct CountingSource : ZMFlexValueSource {
    std::int32_t getNumValues() override { return n; }
    float getValueAt(float) override {
        ++asked;
        return 0.5f;
    }
    std::int32_t n = 0;
    int asked = 0;
};

Picture flex(int n) {
    CountingSource source;
    source.n = n;
    ZMTableFlexView view(CRect(0, 0, 50, 20), nullptr, 0, nullptr);
    view.setFrame(kWhiteCColor, 2);
    if (n >= 0) {
        view.setSource(&source);
    }
    ProbeScreen screen;
    view.draw(&screen.context);
    view.update(nullptr);
    view.updateGraphBuffer();
    Picture out = words(*view.renderer.pixelBuffer);
    out.push_back(source.asked);
    return out;
}

Picture flexUntouched() {
    Picture out = untouched(50, 20);
    out.push_back(0);
    return out;
}

TEST(GraphFaults, BadInputDrawsWhatItsSoundCounterpartDrawsOrNothing) {
    std::vector<float> ring1024 = rampRing(1024), ring100 = rampRing(100);
    struct Case {
        const char* what;
        std::function<Picture()> drawn;
        std::function<Picture()> expected;
    };
    const Case cases[] = {
        {"values 1.5 as 1", [] { return styles(1.5f); }, [] { return styles(1.f); }},
        {"values -1 as 0", [] { return styles(-1.f); }, [] { return styles(0.f); }},
        {"values NaN as 0", [] { return styles(kNaN); }, [] { return styles(0.f); }},
        {"values infinite as 0", [] { return styles(kInf); }, [] { return styles(0.f); }},
        {"height 3 renders nothing", [] { return renderOnce(20, 3, 0.5f); }, [] { return untouched(20, 3); }},
        {"height 4 renders", [] { return Picture{renderOnce(20, 4, 0.5f) != untouched(20, 4) ? 1.0 : 0.0}; },
         [] { return Picture{1.0}; }},
        {"100 ring samples under 256 columns", [&] { return ringRow(100, 50, ring100.data()); },
         [&] {
             // A step of 100 / 256 from the write position on, wrapping to 0.
             Picture p;
             float g = 50.f;
             for (int i = 0; i < 256; ++i) {
                 p.push_back(ring100[static_cast<unsigned>(g)]);
                 g += 100.f / 256.f;
                 if (g >= 100.f) {
                     g = 0.f;
                 }
             }
             return p;
         }},
        {"position 5000 in a 1024 ring", [&] { return ringRow(1024, 5000, ring1024.data()); },
         [&] { return ringRow(1024, 5000 % 1024, ring1024.data()); }},
        {"no write position reads from 0", [&] { return ringRow(1024, 0, ring1024.data(), false); },
         [&] { return ringRow(1024, 0, ring1024.data()); }},
        {"no ring gives zeros", [] { return ringRow(1024, 10, nullptr); }, [] { return Picture(256, 0.0); }},
        {"ring length 0 gives zeros", [&] { return ringRow(0, 10, ring1024.data()); },
         [] { return Picture(256, 0.0); }},
        {"cycles 2 as 1", [] { return wave(80, 0.f, 2.f); }, [] { return wave(80, 0.f, 1.f); }},
        {"cycles -3 as 0", [] { return wave(80, 2.f, -3.f); }, [] { return wave(80, 2.f, 0.f); }},
        {"cycles NaN renders nothing", [] { return wave(80, 0.f, kNaN); }, [] { return wave(80, 9.f, 0.f); }},
        {"shape infinite renders nothing", [] { return wave(80, kInf, 0.f); }, [] { return wave(80, 9.f, 0.f); }},
        {"one source unset renders nothing", [] { return wave(80, 0.f, 0.f, false); },
         [] { return wave(80, 9.f, 0.f); }},
        // A step of two whole cycles per column: every column reads the
        // sine at (about) its start again.
        {"width 10 at cycles 1 wraps within the table",
         [] {
             const Picture p = wave(10, 0.f, 1.f);
             Picture nearStart;
             for (int i = 0; i < 10; ++i) {
                 nearStart.push_back(std::abs(p[static_cast<std::size_t>(i)] - 0.5) < 0.01 ? 1.0 : 0.0);
             }
             return nearStart;
         },
         [] { return Picture(10, 1.0); }},
        {"envelope values 3 and -1 as 1 and 0",
         [] {
             return envelopes({3.f, -1.f, 3.f, -1.f, 3.f});
         },
         [] {
             return envelopes({1.f, 0.f, 1.f, 0.f, 1.f});
         }},
        {"envelope values -1 and 3 as 0 and 1",
         [] {
             return envelopes({-1.f, 3.f, -1.f, 3.f, -1.f});
         },
         [] {
             return envelopes({0.f, 1.f, 0.f, 1.f, 0.f});
         }},
        {"envelope values infinite as 0",
         [] {
             return envelopes({kInf, kInf, -kInf, kInf, kInf});
         },
         [] {
             return envelopes({0.f, 0.f, 0.f, 0.f, 0.f});
         }},
        {"flexible view without a source", [] { return flex(-1); }, [] { return flexUntouched(); }},
        {"flexible view without points", [] { return flex(0); }, [] { return flexUntouched(); }},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected(), c.drawn()) << c.what;
    }
}

}  // namespace

}  // namespace graphfaults_test
