// The audio view's page: a drum-like sample with bars, a loop region and a
// play marker; the same sample zoomed in on one stroke (a polyline with its
// centre line) and magnified; and a plain view over raw data with its marker.
// Every sample is made here in code.
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/SampleEditors/ZMAudioView.h"
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tools/view_gallery/Gallery.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr CColor kWaveBack{22, 25, 30, 255};
constexpr CColor kLoopColour{120, 200, 255, 255};
constexpr CColor kThumb{116, 150, 196, 255};
constexpr CColor kEdge{90, 94, 102, 255};

// Four strokes of a decaying two-tone burst, 11,025 frames apart.
std::vector<short> strokes(int frames) {
    std::vector<short> s(static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const int k = i % 11025;
        const double t = k / 44100.0;
        const double accent = (i / 11025) % 2 == 0 ? 0.9 : 0.55;
        const double v =
            accent * std::exp(-t * 18.0)
            * (0.7 * std::sin(2.0 * std::numbers::pi * 90.0 * t) + 0.3 * std::sin(2.0 * std::numbers::pi * 1270.0 * t));
        s[static_cast<std::size_t>(i)] = static_cast<short>(v * 32767.0);
    }
    return s;
}

ZMAudioView* audioView(GalleryStage& stage, const CRect& r, bool plain) {
    auto* view = stage.add(new ZMAudioView(r, nullptr, 0, stage.frame, plain));
    view->backgroundColour = kWaveBack;
    if (view->scrollbarX) {
        view->scrollbarX->backgroundColour = kThumb;
        view->scrollbarX->fontColour = kEdge;
        view->scrollbarY->thumbColour = kThumb;
        view->scrollbarY->backgroundColour = kWaveBack;
        view->scrollXY->backgroundColour = kEdge;
        view->scrollXY->fontColour = kThumb;
    }
    return view;
}

void audioViewPage(GalleryStage& stage) {
    // The horizontal bar's picture is filled with library colour 11.
    ZMLIB::setZMColor(static_cast<ZMColours>(11), kWaveBack);
    ZMSampleData& sample = stage.keep<ZMSampleData>();
    const std::vector<short> s = strokes(44100);
    sample.load(s.data(), nullptr, static_cast<int>(s.size()), 44100.f);
    sample.loopStart = 11025;
    sample.loopEnd = 33075;

    stage.caption(CRect(10, 4, 400, 20), "sample data: loop region and play marker");
    ZMAudioView* whole = audioView(stage, CRect(10, 22, 410, 142), false);
    whole->setData(&sample);
    whole->showLoop = true;
    whole->loopColour = kLoopColour;
    sample.playPosition.store(27000.f);

    stage.caption(CRect(10, 150, 400, 166), "zoomed on the second stroke, magnified");
    ZMAudioView* zoomed = audioView(stage, CRect(10, 168, 410, 288), false);
    zoomed->setData(&sample);
    zoomed->xZoom = 0.98f;
    zoomed->xPosition = 0.256f;
    zoomed->yZoom = 0.5f;
    zoomed->turnOffYScrollbar();

    stage.caption(CRect(420, 4, 630, 20), "raw data, plain");
    auto& raw = stage.keep<std::vector<float>>(6000);
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / 6000.0;
        raw[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 7.0 * t) * std::sin(std::numbers::pi * t));
    }
    static const float rawPosition = 4000.f;
    ZMAudioView* plain = audioView(stage, CRect(420, 22, 630, 142), true);
    plain->setData(raw.data(), static_cast<int>(raw.size()), &rawPosition, nullptr);
    plain->markerColour = CColor{255, 90, 90, 255};

    stage.tick(3);
}

const GalleryRegistration audioViewRegistration{"ZMAudioView", 640, 296, audioViewPage};

}  // namespace
