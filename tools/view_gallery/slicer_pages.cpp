// Pages of the slice sampler's views: the overview strip, the detail strip
// and the panel that stacks them, on a two-bar drum loop synthesised here
// and sliced on every eighth note. Every bitmap the strips use (range
// handles, overlays, marker lines and numbered marker tiles) is drawn here
// with the kit.
#include "Shared/ZMLib/GUI/Slicer/ZMAudioSliceView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMAudioZoomView.h"
#include "Shared/ZMLib/GUI/Slicer/ZMSliceSamplerView.h"
#include "Shared/ZMLib/Slicer/ZMSliceSampler.h"
#include "Shared/ZMLib/SystemInfo/ZMSystemInfo.h"
#include "tools/view_gallery/Gallery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

namespace {

// Every strip and panel on these pages is 800 pixels wide, and dragOverview maps loop frames onto
// this width less 12 pixels at each end.
constexpr CCoord kWidth = 800;
// At the 44100 frames per second that drumLoop assumes, a beat at 120 BPM lasts 0.5 s, which is
// 22050 frames, so an eighth is 11025 frames.
constexpr std::uint64_t kEighth = 11025;  // an eighth note at 120 BPM
// 16 eighths, 176400 frames or 4 s, make two bars of 4/4. The markers, the tile count and the drag
// positions are all derived from this value.
constexpr std::uint64_t kLoopFrames = 16 * kEighth;
constexpr CColor kHandle{236, 204, 120, 255};
constexpr CColor kRim{14, 22, 28, 255};

// The font is a function-local static, so it is built on the first call and the pointer handed to
// a draw context stays valid after the call returns.
CFontDesc& tileFont() {
    static CFontDesc font("NettoOffc", 8);
    return font;
}

// Two bars of kick, snare and hats at 120 BPM, one value per frame.
std::vector<float> drumLoop() {
    // The buffer starts at silence, so every sample the loop below writes is built up from 0.
    std::vector<float> x(kLoopFrames, 0.0f);
    // A linear congruential generator with a fixed seed, so every run draws the same noise. The
    // unsigned arithmetic wraps modulo 2^32.
    std::uint32_t noise = 12345;
    const auto white = [&noise]() {
        noise = noise * 1664525u + 1013904223u;
        // The top 24 bits divided by 2^24 give a value in [0, 1), which is then mapped to [-1, 1).
        return static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) * 2.0f - 1.0f;
    };
    // Step indices are eighths 0 to 15 over both bars. Snares fall on steps 4 and 12, the third
    // beat of each bar, and no step carries both a kick and a snare.
    const int kicks[] = {0, 3, 8, 11, 14};
    const int snares[] = {4, 12};
    for (std::uint64_t i = 0; i < kLoopFrames; ++i) {
        // t is the time since the current eighth began, so each hit's envelope starts again on
        // every step.
        const std::uint64_t step = i / kEighth;
        const float t = static_cast<float>(i % kEighth) / 44100.0f;
        float v = 0.0f;
        if (std::find(std::begin(kicks), std::end(kicks), static_cast<int>(step)) != std::end(kicks)) {
            // The phase is the integral of a falling pitch. The frequency is 45 + 270·e^(-30t) Hz,
            // so it starts at 315 Hz and sinks towards 45 Hz, while e^(-9t) fades the level.
            const float phase = 2.0f * std::numbers::pi_v<float> * (45.0f * t + 9.0f * (1.0f - std::exp(-t * 30.0f)));
            v += 0.9f * std::sin(phase) * std::exp(-t * 9.0f);
        }
        // Snare steps call white() here as well as on the hat line, so the noise sequence depends
        // on the order of these calls.
        if (std::find(std::begin(snares), std::end(snares), static_cast<int>(step)) != std::end(snares))
            v += (0.55f * white() + 0.3f * std::sin(2.0f * std::numbers::pi_v<float> * 190.0f * t))
                 * std::exp(-t * 16.0f);
        // A hat, a 60-per-second decaying noise burst, sounds on every eighth.
        v += 0.22f * white() * std::exp(-t * 60.0f);
        // Peaks can exceed full scale. A kick plus a hat can reach 0.9 + 0.22 = 1.12, and a snare
        // plus a hat 0.55 + 0.3 + 0.22 = 1.07, so the sum is clamped.
        x[i] = std::clamp(v, -1.0f, 1.0f);
    }
    return x;
}

// A sampler whose layer 0 holds the loop (as a load would leave it), with
// a marker on every eighth and one at the end.
ZMSliceSampler& loopSampler(GalleryStage& stage) {
    // Each call builds its own info and sampler, so two views made with separate calls get
    // separate samplers. Dragging one strip's range leaves the other's whole.
    auto& info = stage.keep<ZMSystemInfo>(64, nullptr, nullptr, nullptr);
    auto& sampler = stage.keep<ZMSliceSampler>(info, 0ul, true);
    const std::vector<float> loop = drumLoop();
    ZMSliceAudioData& slot = sampler.sampleSlots[0];
    slot.allocate(kLoopFrames);
    // The mono loop is copied into both channels.
    std::copy(loop.begin(), loop.end(), slot.left);
    std::copy(loop.begin(), loop.end(), slot.right);
    slot.path = "/home/user/Samples/Loops/Two bars at 120.wav";
    slot.count = 1;
    // Layer 0 points at slot 0, and its range covers every frame, 0 to 176400.
    sampler.layerSlot[0] = 0;
    sampler.frameCount[0] = kLoopFrames;
    sampler.rangeStart[0].store(0);
    sampler.rangeEnd[0].store(kLoopFrames);
    sampler.layerPaths[0] = slot.path;
    sampler.layerNames[0] = "Two bars at 120";
    // k runs from 0 to 16 inclusive. That gives 17 markers at 0, 11025, …, 176400, the last one on
    // the loop's end, which is why markerCount is 17.
    for (std::uint64_t k = 0; k <= 16; ++k)
        sampler.markers[0][k].store(k * kEighth);
    sampler.markerCount[0].store(17);
    // The ready flag and the change count are set only after every field they describe has been
    // filled.
    sampler.layerReady[0].store(true);
    sampler.changeCount.fetch_add(1);
    return sampler;
}

// A sampler whose current layer's file was not found when its state was read.
ZMSliceSampler& missingSampler(GalleryStage& stage) {
    auto& info = stage.keep<ZMSystemInfo>(64, nullptr, nullptr, nullptr);
    auto& sampler = stage.keep<ZMSliceSampler>(info, 0ul, true);
    // Only the stored path is set. The layer is never marked ready and has no frames, which is the
    // state the views show as a missing file.
    sampler.storedPaths[0] = "/home/user/Samples/Breaks/Funky drummer 96.wav";
    return sampler;
}

// A rim one pixel wide around w x h.
CBitmap* rim(GalleryStage& stage, CCoord w, CCoord h) {
    // The rect is stroked at the bitmap's own size, so the line lies on its outermost pixels.
    return stage.bitmap(galleryPicture(static_cast<int>(w), static_cast<int>(h), [w, h](CDrawContext& c) {
        c.setFrameColor(kRim);
        c.drawRect(CRect(0, 0, w, h), kDrawStroked);
    }));
}

void dressOverview(GalleryStage& stage, ZMAudioZoomView* view) {
    // The overlays match the strip's inner area: 24 pixels narrower to fit dragOverview's 12-pixel
    // margins, and 8 shorter. A 31-pixel-high strip gives h = 23, the handles' height.
    const CCoord w = view->getWidth() - 24, h = view->getHeight() - 8;
    view->selectionOverlay =
        stage.bitmap(galleryPicture(static_cast<int>(w), static_cast<int>(h), [w, h](CDrawContext& c) {
            // The selection gets a faint white wash at alpha 26, with 2-pixel amber bars along its
            // top and bottom.
            c.setFillColor(CColor{255, 255, 255, 26});
            c.drawRect(CRect(0, 0, w, h), kDrawFilled);
            c.setFillColor(CColor{236, 204, 120, 110});
            c.drawRect(CRect(0, 0, w, 2), kDrawFilled);
            c.drawRect(CRect(0, h - 2, w, h), kDrawFilled);
        }));
    // Each handle is 5 by 23 pixels. The start handle has its dark edge in column 0 and its body
    // in columns 1 to 4; the end handle is mirrored, with the edge in column 4. A dark grip band
    // covers rows 8 to 15.
    const auto handle = [&stage](bool start) {
        return stage.bitmap(galleryPicture(5, 23, [start](CDrawContext& c) {
            c.setFillColor(kHandle);
            c.drawRect(CRect(start ? 1 : 0, 0, start ? 5 : 4, 23), kDrawFilled);
            c.setFillColor(CColor{120, 90, 30, 255});
            c.drawRect(CRect(start ? 0 : 4, 0, start ? 1 : 5, 23), kDrawFilled);
            c.drawRect(CRect(start ? 1 : 0, 8, start ? 5 : 4, 15), kDrawFilled);
        }));
    };
    view->startHandle = handle(true);
    view->endHandle = handle(false);
    view->frameOverlay = rim(stage, w, h);
    // The marker is a 3-pixel faint line with a brighter centre column, as tall as the waveform
    // area.
    view->marker = stage.bitmap(galleryPicture(3, static_cast<int>(h), [h](CDrawContext& c) {
        c.setFillColor(CColor{250, 236, 190, 70});
        c.drawRect(CRect(0, 0, 3, h), kDrawFilled);
        c.setFillColor(CColor{250, 236, 190, 210});
        c.drawRect(CRect(1, 0, 2, h), kDrawFilled);
    }));
}

// Marker tiles: a line at the marker (tile column 10) over the waveform and
// a numbered box in the strip's bottom 11 pixels; rows at rest, playing and
// highlighted.
void dressDetail(GalleryStage& stage, ZMAudioSliceView* view) {
    // The bottom 11 rows hold the numbered boxes, and the rest is waveform. A 93-pixel strip
    // leaves wave = 82.
    const CCoord height = view->getHeight(), wave = height - 11;
    // 357 = 17 tiles × 21 pixels. Tile k spans columns 21k to 21k+20, with its line at 21k+10 and
    // its box at 21k+2 to 21k+19. For k = 2: left 42, line at column 52, label "3".
    view->markerTiles = stage.bitmap(galleryPicture(357, static_cast<int>(3 * height), [=](CDrawContext& c) {
        const CColor lines[3] = {{214, 226, 234, 150}, {120, 236, 150, 230}, {255, 190, 90, 240}};
        const CColor boxes[3] = {{52, 64, 72, 255}, {40, 130, 72, 255}, {196, 120, 36, 255}};
        c.setFont(&tileFont());
        for (int row = 0; row < 3; ++row) {
            const CCoord top = row * height;
            for (int k = 0; k < 17; ++k) {
                const CCoord left = 21 * k;
                c.setFillColor(lines[row]);
                c.drawRect(CRect(left + 10, top, left + 11, top + wave), kDrawFilled);
                c.setFillColor(boxes[row]);
                c.drawRect(CRect(left + 2, top + wave, left + 19, top + height), kDrawFilled);
                c.setFontColor(kWhiteCColor);
                // Tiles are labelled from 1, and the 17th, which sits on the end marker, reads
                // "E".
                const std::string label = k == 16 ? "E" : std::to_string(k + 1);
                c.drawString(label.c_str(), CRect(left + 2, top + wave, left + 19, top + height), kCenterText);
            }
        }
    }));
    // The rim surrounds only the waveform part, not the row of tiles.
    view->frameOverlay = rim(stage, view->getWidth() - 24, wave);
}

// The pointer drags from one frame of the loop to another on an overview
// strip whose left edge is at x, its top at y.
void dragOverview(GalleryStage& stage, CCoord x, CCoord y, double from, double to) {
    // Frame to pixel: x + 12 + frame / 176400 × 776. For the first range end, 2 × 11025 = 22050 is
    // 0.125 of the loop, 97 pixels, so it lands at x = 10 + 12 + 97 = 119. Eighth 14 lands at 701.
    const auto at = [&](double frame) { return x + 12 + static_cast<CCoord>(frame / kLoopFrames * (kWidth - 24)); };
    // The press lands 20 pixels below the strip's top, inside its 31-pixel height.
    stage.mouseDown(at(from), y + 20);
    stage.mouseMove(at(to), y + 20);
    stage.mouseUp(at(to), y + 20);
}

// Voice 0 plays slice 2 and has played `blocks` blocks of it.
void playSlice2(GalleryStage& stage, ZMSliceSampler& sampler, int blocks) {
    sampler.trigger(2, 0.0f, 0.02f, 0.3f, 1.0f, 0.6f, false, -1.0f);
    // process runs once per block, so blocks sets how far voice 0 has moved through slice 2 before
    // the tick redraws the strips.
    for (int b = 0; b < blocks; ++b)
        sampler.process();
    stage.tick();
}

// ---- ZMAudioZoomView.

void zoomPage(GalleryStage& stage) {
    stage.caption(CRect(10, 6, 810, 20), "the whole file, range = whole file, 17 markers (every eighth note)");
    auto* whole =
        stage.add(new ZMAudioZoomView(CRect(10, 24, 10 + kWidth, 55), nullptr, 0, stage.frame, &loopSampler(stage)));
    dressOverview(stage, whole);
    stage.caption(CRect(10, 66, 810, 80), "range dragged to eighths 2 ... 14 (start and end handles)");
    auto* dragged =
        stage.add(new ZMAudioZoomView(CRect(10, 84, 10 + kWidth, 115), nullptr, 0, stage.frame, &loopSampler(stage)));
    dressOverview(stage, dragged);
    stage.tick();
    // With y = 84, the press lies at 104, inside the second strip (84 to 115) and outside the
    // first. The first drag presses 100 frames in from the start and releases on eighth 2; the
    // second starts 200 frames before the end and releases on eighth 14.
    dragOverview(stage, 10, 84, 100.0, 2.0 * kEighth);
    dragOverview(stage, 10, 84, kLoopFrames - 200.0, 14.0 * kEighth);
    stage.tick();
}
// The page is 820 wide, which leaves 10 pixels on each side of the 800-pixel strips.
const GalleryRegistration zoomRegistration{"ZMAudioZoomView", 820, 124, zoomPage};

// ---- ZMAudioSliceView.

void slicePage(GalleryStage& stage) {
    ZMSliceSampler& sampler = loopSampler(stage);
    // The range is stored directly: eighths 2 to 14 are frames 22050 to 154350.
    sampler.rangeStart[0].store(2 * kEighth);
    sampler.rangeEnd[0].store(14 * kEighth);
    // Highlighted slice 6 shows as tile 7, because tiles number from 1.
    sampler.highlightSlice.store(6.0f);
    stage.caption(CRect(10, 6, 810, 20), "range eighths 2 ... 14; tiles number slices from 1; a voice on marker 2 "
                                         "(tile 3, green); marker 6 lit (tile 7)");
    auto* strip = stage.add(new ZMAudioSliceView(CRect(10, 24, 10 + kWidth, 117), nullptr, 1, stage.frame, &sampler));
    dressDetail(stage, strip);
    stage.caption(CRect(10, 126, 810, 140), "a layer whose file was not found: its stored path");
    auto* missing = stage.add(
        new ZMAudioSliceView(CRect(10, 144, 10 + kWidth, 237), nullptr, 1, stage.frame, &missingSampler(stage)));
    dressDetail(stage, missing);
    stage.tick();
    // The page ticks once before the voice starts, and playSlice2 ticks again after 70 blocks, so
    // the playing tile's row and the play position are what the page ends on.
    playSlice2(stage, sampler, 70);
}
const GalleryRegistration sliceRegistration{"ZMAudioSliceView", 820, 246, slicePage};

// ---- ZMSliceSamplerView.

void panelPage(GalleryStage& stage) {
    ZMSliceSampler& sampler = loopSampler(stage);
    // Marker 9 is lit, which shows as tile 10.
    sampler.highlightSlice.store(9.0f);
    stage.caption(
        CRect(10, 6, 810, 20),
        "range dragged to eighths 2 ... 14; a voice on marker 2 (tile 3, green, cursor); marker 9 lit (tile 10)");
    auto* panel = stage.add(new ZMSliceSamplerView(CRect(10, 24, 10 + kWidth, 149), nullptr, 0, stage.frame, &sampler));
    // The panel's overview and detail strips need the same bitmaps as standalone strips, so each
    // is dressed on its own.
    dressOverview(stage, panel->overview);
    dressDetail(stage, panel->detail);
    stage.caption(CRect(10, 160, 810, 174), "a layer whose file was not found: no overview, the stored path below");
    auto* missing = stage.add(
        new ZMSliceSamplerView(CRect(10, 178, 10 + kWidth, 303), nullptr, 0, stage.frame, &missingSampler(stage)));
    dressOverview(stage, missing->overview);
    dressDetail(stage, missing->detail);
    stage.tick();
    // The drags use the panel's top-left corner, (10, 24), as the overview strip's, so the presses
    // fall at y = 44.
    dragOverview(stage, 10, 24, 100.0, 2.0 * kEighth);
    dragOverview(stage, 10, 24, kLoopFrames - 200.0, 14.0 * kEighth);
    stage.tick();
    playSlice2(stage, sampler, 70);
}
const GalleryRegistration panelRegistration{"ZMSliceSamplerView", 820, 312, panelPage};

}  // namespace
