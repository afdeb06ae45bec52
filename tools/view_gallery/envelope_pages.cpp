// The breakpoint envelope editor: a full editor (button column, value
// displays, zoom strip, grid lines, filled curve, sustain markers, playhead)
// after a scripted point selection, a right-click insertion and a slope
// drag; beside it a plain editor in its own default colours (polyline, no
// column, bipolar end, sync on, stop mode).
#include "Shared/ZMLib/Envelopes/ZMFlexEnvelope.h"
#include "Shared/ZMLib/GUI/Graphs/ZMFlexEnvelopeView.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tools/view_gallery/Gallery.h"

namespace {

struct Shape {
    std::int64_t position;
    float value;
    float slope;
};

// An envelope on a beat of 480 units at a sync length of 1/4 (grid lines
// every beat, 32 beats in all).
struct EnvelopeModel {
    EnvelopeModel() : info(1, nullptr, nullptr, nullptr), envelope(info) {}
    void shape(std::initializer_list<Shape> points, float sync, std::int32_t flags) {
        envelope.flags = flags;
        envelope.syncFactor = sync;
        envelope.beatLength = &beat;
        envelope.numPoints = 0;
        for (const Shape& s : points) {
            ZMFlexBreakPoint& p = envelope.points[envelope.numPoints++];
            p.position = s.position;
            p.value = s.value;
            p.slope = s.slope;
        }
        envelope.calcinc();
    }
    float beat = 480.f;
    ZMSystemInfo info;
    ZMFlexEnvelope envelope;
};

constexpr CColor kPanel{28, 31, 36, 255};
constexpr CColor kCurve{236, 204, 120, 255};
constexpr CColor kFrame{120, 128, 140, 255};
constexpr CColor kMarker{90, 210, 200, 255};

void envelopePage(GalleryStage& stage) {
    auto& full = stage.keep<EnvelopeModel>();
    full.shape({{0, 0.f, 0.f},
                {480, 1.f, 0.05f},
                {1440, 0.6f, 0.3f},
                {2880, 0.75f, 2.f},
                {4800, 0.55f, 0.8f},
                {6240, 0.2f, 0.1f},
                {7200, 0.f, 4.f}},
               0.25f,
               kFlexButtonColumn | kFlexValueDisplays | kFlexZoomStrip | kFlexGridLines | kFlexFilled | kFlexSustain
                   | kFlexRelease);
    full.envelope.sustainStart = 2;
    full.envelope.sustainEnd = 4;
    full.envelope.playPosition = 3360;

    stage.caption(CRect(10, 8, 630, 24), "all layout flags, sustain 2-4, playhead at beat 7; "
                                         "right-click added the point at 4000, segment 6 bent by a drag");
    CRect left(10, 30, 630, 290);
    auto* editor = stage.add(new ZMFlexEnvelopeView(left, nullptr, 0, stage.frame, false));
    editor->setEnvelope(&full.envelope);
    editor->offscreenColour = kPanel;
    editor->curveColour = kCurve;
    editor->frameColour = kFrame;
    editor->markerColour = kMarker;
    editor->fontColour = kFrame;

    // Graph 70 ... 626 x 54 ... 266, 7680 units visible: select the point at
    // 2880, insert one at 4000 with a right click, bend the segment ending
    // at 6240 (middle 5520) by dragging 100 pixels down with the left button.
    stage.mouseDown(278, 107);
    stage.mouseUp(278, 107);
    stage.mouseDown(359, 75, kRButton);
    stage.mouseDown(469, 150);
    stage.mouseMove(469, 250);
    stage.mouseUp(469, 250);

    auto& plain = stage.keep<EnvelopeModel>();
    plain.shape({{0, 0.5f, 0.f},
                 {960, 0.9f, 0.2f},
                 {1920, 0.1f, 6.f},
                 {2880, 0.7f, 0.02f},
                 {3840, 0.3f, 1.5f},
                 {4800, 0.5f, 0.5f}},
                0.125f, kFlexGridLines | kFlexBipolarEnd | kFlexSync);
    plain.envelope.sustainStart = plain.envelope.sustainEnd = -1;
    plain.envelope.playPosition = 1200;
    stage.caption(CRect(650, 8, 990, 24), "plain, default colours, bipolar end, 1/8 grid");
    CRect right(650, 30, 990, 290);
    auto* plainEditor = stage.add(new ZMFlexEnvelopeView(right, nullptr, 0, stage.frame, false));
    plainEditor->setEnvelope(&plain.envelope);
    plainEditor->zoom = 0.3f;
    stage.tick();
}
const GalleryRegistration envelopePageRegistration{"ZMFlexEnvelopeView", 1000, 300, envelopePage};

}  // namespace
