/*
 * Draws a chosen waveform from two float sources, a cycles value and a shape value, into the
 * renderer's pixel buffer. updateGraphBuffer records each read in lastCycles and lastShape. update
 * and drawSteps render only when sourcesChanged reports that a source differs from those recorded
 * values, or when the buffer has no pixels yet. The integer part of shape picks a table: sine,
 * square, saw, triangle, or a row of random bipolar steps made once per view in the constructor.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMWaveFormView.h"

#include "Shared/ZMLib/DSP/ZMWaveTables.h"
#include "Shared/ZMLib/GUI/Graphs/ZMGraphSources.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMRandom.h"

#include <cmath>

using zmgraph::readSource;
using zmgraph::sourceChanged;

ZMWaveFormView::ZMWaveFormView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMGraphControl(size, listener, tag, frame),
      renderer(size) {
    // The square shape reads the library's square table, filled at library
    // start-up; a view made before (or without) it fills it itself.
    fillPureSquareTables();
    // The steps are drawn from the library's shared seed, and the advanced seed is written back,
    // so each new view gets different steps.
    std::int32_t x = ZMLIB::randStart;
    for (float& step : randomSteps) {
        x = zmRandNext(x);
        step = zmRandBipolar(x);
    }
    ZMLIB::randStart = x;
}

bool ZMWaveFormView::sourcesChanged() const {
    return sourceChanged(cyclesSource, lastCycles) || sourceChanged(shapeSource, lastShape);
}

void ZMWaveFormView::updateGraphBuffer() {
    if (cyclesSource == nullptr || shapeSource == nullptr) {
        return;
    }
    const float cycles = readSource(cyclesSource), shape = readSource(shapeSource);
    lastCycles = cycles;
    lastShape = shape;
    // The values are recorded before this check, so an out-of-range or non-finite shape leaves the
    // old picture and reports no change until a source moves again.
    if (!std::isfinite(cycles) || !std::isfinite(shape) || shape <= -1.f || shape >= 5.f) {
        return;
    }
    float* values = renderer.values.get();
    const std::int64_t w = renderer.width();
    if (values == nullptr || w <= 0) {
        return;
    }
    // Truncation toward zero: 2.7 picks saw, -0.5 picks sine, 4.3 picks the random steps.
    const int kind = static_cast<int>(shape);
    const float* table = nullptr;
    switch (kind) {
    case 0:
        table = audiotable[eSineTable];
        break;
    case 1:
        table = pureSquare;
        break;
    case 2:
        table = audiotable[eSawTable];
        break;
    case 3:
        table = audiotable[eTriTable];
        break;
    default:
        table = randomSteps;
        break;
    }
    const float length = kind == 4 ? 16.f : static_cast<float>(kWaveTablePoints);
    const float c = cycles < 0.f ? 0.f : (cycles > 1.f ? 1.f : cycles);
    const float base = length / static_cast<float>(w);
    // The divisor runs from 0.95 at c 0 down to 0.05 at c 1. For example, random steps with a
    // width of 200 and c 0.5 give base 0.08 and d 0.16, so the columns cover 32 positions, which
    // is two passes over the 16 steps.
    const float d = base / (0.95f - 0.9f * c);
    float f = 0.f;
    for (std::int64_t i = 0; i < w; ++i) {
        auto index = static_cast<unsigned>(f);
        if (kind == 4) {
            // The wrap test lets f equal the length, so a random index of 16 wraps to 0.
            index %= 16;
        }
        // Table values from -1 to 1 map into 0 to 1 for the renderer.
        values[i] = table[index] * 0.5f + 0.5f;
        f += d;
        if (f > length) {
            // fmod also covers a step larger than a whole pass, which plain subtraction would not.
            f = std::fmod(f, length);
        }
    }
    renderer.bufferDrawFillBipolarRaw();
    // The frame is drawn only when the pixel buffer has memory.
    if (renderer.pixelBuffer->pixels != nullptr) {
        renderer.pixelBuffer->drawFadingFrame(frameColour, frameRings);
    }
}

void ZMWaveFormView::update(CDrawContext* context) {
    (void)context;
    if (isVisible() && sourcesChanged()) {
        updateGraphBuffer();
        setDirty(true);
    }
}

void ZMWaveFormView::drawSteps(CDrawContext* context, const CRect* updateRect) {
    ZMRawBlit& buffer = *renderer.pixelBuffer;
    // A source change renders at once rather than waiting for the next tick; update also checks
    // visibility itself.
    if (sourcesChanged()) {
        buffer.ensureSurface(context);
        update(context);
    }
    // A buffer without pixels gets a surface and a render even when neither source changed.
    if (buffer.pixels == nullptr) {
        buffer.ensureSurface(context);
        updateGraphBuffer();
    }
    if (updateRect != nullptr) {
        buffer.drawPart(context, size, *updateRect);
    } else {
        buffer.draw(context, size, CPoint(0, 0));
    }
}

void ZMWaveFormView::draw(CDrawContext* context) {
    if (isVisible()) {
        drawSteps(context, nullptr);
    }
}

void ZMWaveFormView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (checkUpdate(updateRect) && isVisible()) {
        drawSteps(context, &updateRect);
    }
    setDirty(false);
}

void ZMWaveFormView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    // The renderer takes the new rect; the value row matches its width from the next render on.
    renderer.setSize(rect);
}
