// The table editor's layout, coordinates, drawing and idle tick; its editing
// lives in ZMTableViewEditing.cpp.
#include "Shared/ZMLib/GUI/Grid/ZMTableView.h"

#include "Shared/ZMLib/Effects/ZMSyncTypes.h"
#include "Shared/ZMLib/GUI/Grid/ZMGridViewSupport.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// A pixel coordinate from a float; values beyond the range the views use
// (and values that are not finite) stay far outside every rect.
CCoord pixel(float v) {
    // A NaN or infinity gives 0; finite values are held to plus or minus 1e9 before the
    // conversion.
    if (!std::isfinite(v)) {
        return 0;
    }
    return static_cast<CCoord>(std::clamp(v, -1.0e9f, 1.0e9f));
}

// The result is at least 0 and below 1 even for negative v, so -0.25 gives 0.75.
float fraction(float v) {
    return v - std::floor(v);
}

}  // namespace

// ---- Beat labels and grid lines.

std::vector<ZMTableBeatLabel> zmTableBeatLabels(const CRect& strip, CCoord graphLeft, float pixelsPerBeat,
                                                float hiddenBeats, CColor barColour, CColor beatColour) {
    std::vector<ZMTableBeatLabel> labels;
    const float u = pixelsPerBeat;
    // A pixels-per-beat that is not positive and finite, or a negative or non-finite hiddenBeats,
    // gives no labels.
    if (!(u > 0.f) || !std::isfinite(u) || !std::isfinite(hiddenBeats) || hiddenBeats < 0.f) {
        return labels;
    }
    // A walk of more beats than this (far below a pixel per beat) stops.
    constexpr std::int64_t kMaxBeats = std::int64_t{1} << 20;
    // The walk starts at the beat just left of the graph: with u 40 and hiddenBeats 2.25, x is
    // graphLeft - 10 and v is 2, the partly scrolled-off beat.
    auto x = static_cast<double>(graphLeft) - u + (1.0 - fraction(hiddenBeats)) * u;
    // hiddenBeats is capped before the cast so the conversion stays within the 64-bit range.
    auto v = static_cast<std::int64_t>(std::min(hiddenBeats, 1.0e15f));
    for (std::int64_t walked = 0; x < static_cast<double>(strip.right) && walked < kMaxBeats; x += u, ++v, ++walked) {
        const auto at = static_cast<CCoord>(std::floor(x));
        // Each label box reaches 3 pixels left and 16 pixels right of its beat position.
        CRect r(at - 3, strip.top, at + 16, strip.bottom);
        // Boxes starting more than 14 pixels left of the strip are dropped; the rest are pushed
        // back inside the strip's left or right edge.
        if (r.left < strip.left - 14) {
            continue;
        }
        if (r.left < strip.left) {
            r.offset(strip.left - r.left, 0);
        }
        if (r.right > strip.right) {
            r.offset(strip.right - r.right, 0);
        }
        char text[48];
        // v counts beats from 0 with four to a bar: v 6 is bar 2, beat 3, shown as 2.3 when beats
        // are wider than 30 pixels, as 3 above 20 pixels, and not at all otherwise; bar starts
        // always get the bar number.
        const std::int64_t bar = v / 4 + 1, beat = v % 4 + 1;
        if (v % 4 == 0) {
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(bar));
            labels.push_back({r, text, barColour});
        } else if (u > 20.f) {
            if (u > 30.f) {
                std::snprintf(text, sizeof text, "%lld.%lld", static_cast<long long>(bar),
                              static_cast<long long>(beat));
            } else {
                std::snprintf(text, sizeof text, "%lld", static_cast<long long>(beat));
            }
            labels.push_back({r, text, beatColour});
        }
    }
    return labels;
}

std::vector<CCoord> zmTableGridLines(const CRect& graph, float visibleBeats, float hiddenBeats) {
    std::vector<CCoord> lines;
    const auto w = static_cast<float>(graph.width());
    // Entries 7 down to 1 of the note values: 1/64 ... 1 beat.
    float unit = static_cast<float>(ZMSyncValues[0]);
    // The first entry from 7 down to 1 whose spacing reaches 16 pixels wins; if none does, entry 0
    // is kept.
    for (int k = 7; k >= 1; --k) {
        const auto u = static_cast<float>(ZMSyncValues[k]);
        if (u * w / visibleBeats >= 16.f) {
            unit = u;
            break;
        }
    }
    const float spacing = unit * w / visibleBeats;
    // A zero visibleBeats makes spacing infinite or NaN, and such spacings give no lines.
    if (!(spacing > 0.f) || !std::isfinite(spacing) || !std::isfinite(hiddenBeats)) {
        return lines;
    }
    // Lines closer than 8 pixels are thinned by doubling the pitch: a 3-pixel spacing becomes a
    // 12-pixel pitch, one line in four.
    float pitch = spacing;
    while (pitch < 8.f) {
        pitch *= 2.f;
    }
    // The first line sits where the next whole unit of hidden beats falls, offset by spacing
    // rather than pitch; when hiddenBeats is a whole number of units it lands one spacing right of
    // graph.left.
    for (float x = static_cast<float>(graph.left) + (1.f - fraction(hiddenBeats / unit)) * spacing;
         x < static_cast<float>(graph.right); x += pitch) {
        lines.push_back(static_cast<CCoord>(x));
    }
    return lines;
}

// ---- Construction and layout.

ZMTableView::ZMTableView(CRect size, CControlListener* listener, int tag, ZMFrame* frame, bool layoutMarkerArg)
    : ZMControl(size, listener, tag, frame),
      renderer(size),
      layoutMarker(layoutMarkerArg) {
    // Lays out the rects at once; with no table yet, graphRect is the whole view and every strip
    // is empty.
    setViewSize(size);
}

ZMTableView::~ZMTableView() {
    // Each child gets forget() once and its slot is nulled, so a later pass skips it.
    for (ZMControl*& child : childControls) {
        if (child != nullptr) {
            child->forget();
            child = nullptr;
        }
    }
}

std::uint32_t ZMTableView::tableFlags() const {
    // One atomic snapshot of the flags; with no table every flag test reads false.
    return table != nullptr ? table->flags.load() : 0u;
}

void ZMTableView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    graphRect = rect;
    // All strips are reset first, so a flag cleared since the last layout leaves no stale rect.
    topStrip = box = loopStrip = CRect();
    const std::uint32_t flags = tableFlags();
    if (table != nullptr) {
        if ((flags & kTableTopStrip) != 0) {
            // The top strip is carved off the graph's top; the box, when shown, is a 10-pixel
            // column 2 pixels right of the graph at the strip's height.
            topStrip = CRect(graphRect.left, graphRect.top, graphRect.right, graphRect.top + kTopStripHeight);
            graphRect.top += kTopStripHeight;
            if (showBox) {
                box = CRect(graphRect.right + 2, topStrip.top, graphRect.right + 12, topStrip.bottom);
            }
        }
        if ((flags & kTableLoopStrip) != 0) {
            const CCoord oldBottom = graphRect.bottom;
            graphRect.bottom -= table->loopStripHeight;
            // min and max keep the loop strip well-formed even when loopStripHeight is negative.
            loopStrip = CRect(std::min(graphRect.left, graphRect.right), std::min(graphRect.bottom, oldBottom),
                              std::max(graphRect.left, graphRect.right), std::max(graphRect.bottom, oldBottom));
        }
    }
    // The renderer follows the graph rect, so the pixel buffer covers only the area left after the
    // strips.
    renderer.setSize(graphRect);
}

void ZMTableView::setTable(ZMTable* t) {
    table = t;
    setViewSize(size);
    // The copy is sized only for watched tables; new entries start at 0, so the first tick reports
    // a change for any non-zero entry.
    if (table != nullptr && (tableFlags() & kTableWatchValues) != 0) {
        valueCopy.resize(static_cast<unsigned long>(table->size));
    }
}

// ---- Coordinates.

float ZMTableView::recttotablex(int x) {
    // Empty tables or graphs map to 0; x left of the graph gives 0 and x at or past its right edge
    // gives the last entry.
    if (table == nullptr || table->size == 0 || graphRect.width() <= 0) {
        return 0.f;
    }
    const auto n = static_cast<float>(table->size);
    if (x < graphRect.left) {
        return 0.f;
    }
    if (x >= graphRect.right) {
        return n - 1.f;
    }
    const auto w = static_cast<float>(graphRect.width());
    const auto dx = static_cast<float>(x - graphRect.left);
    const std::uint32_t flags = tableFlags();
    // Separated bars without interpolation ignore zoom and scroll: with 8 entries, a 160-pixel
    // graph and dx 50, the entry position is 2.5.
    if ((flags & kTableSeparators) != 0 && (flags & kTableInterpolate) == 0) {
        return n * dx / w;
    }
    // m is the whole number of visible entries: 100 entries at zoomX 0.5 give m 50, scrollX 0.2
    // skips (100 - 50) x 0.2 = 10, and the graph's middle maps to 25 + 10 = 35.
    const auto m = static_cast<float>(static_cast<std::int64_t>((1.f - zmUnitOrZero(zoomX)) * n));
    return dx * m / w + (n - m) * zmUnitOrZero(scrollX);
}

float ZMTableView::recttotabley(int y) {
    const CCoord h = graphRect.height();
    if (table == nullptr || h <= 0) {
        return 0.f;
    }
    // Below the graph reads as 0 and above it as 1, whatever the zoom.
    if (y > graphRect.bottom) {
        return 0.f;
    }
    if (y < graphRect.top) {
        return 1.f;
    }
    const auto hf = static_cast<float>(h);
    // e is the graph height stretched up to six times by zoomY, and scrollY 1 shows the bottom of
    // the stretched range: with height 100, zoomY 1 and scrollY 1, e is 600 and the graph's top
    // reads 1/6.
    const float e = (5.f * zmUnitOrZero(zoomY) + 1.f) * hf;
    return (static_cast<float>(graphRect.bottom - y) + (e - hf) * (1.f - zmUnitOrZero(scrollY))) / e;
}

CCoord ZMTableView::curveY(float relative) const {
    const auto hf = static_cast<float>(graphRect.height());
    const float zoom = zmUnitOrZero(zoomY);
    // The inverse of recttotabley: c shifts by the hidden part of the stretched range, and the
    // clamp pins off-screen values to the graph's top or bottom edge.
    const float c = -5.f * zoom * hf * (1.f - zmUnitOrZero(scrollY));
    const CCoord h = std::clamp<CCoord>(pixel(relative * (5.f * zoom + 1.f) * hf + c), 0, graphRect.height());
    return graphRect.bottom - h;
}

float ZMTableView::visibleBeats() const {
    return (1.f - zmUnitOrZero(zoomX)) * table->beats;
}

float ZMTableView::hiddenBeats() const {
    return (table->beats - visibleBeats()) * zmUnitOrZero(scrollX);
}

std::vector<ZMTableBeatLabel> ZMTableView::beatLabels() const {
    if (table == nullptr) {
        return {};
    }
    // With zoomX 1 or zero beats, u is infinite or NaN and the label walk returns nothing.
    const float u = static_cast<float>(graphRect.width()) / visibleBeats();
    return zmTableBeatLabels(topStrip, graphRect.left, u, hiddenBeats(), barLabelColour, beatLabelColour);
}

long ZMTableView::getOptimalWidth() {
    const std::uint64_t n = table != nullptr ? table->size : 0;
    // With no entries the view's own width is returned, which also keeps the divisions below from
    // dividing by zero.
    if (n == 0) {
        return static_cast<long>(size.width());
    }
    const auto count = static_cast<std::int64_t>(n);
    const std::int64_t w = std::max<std::int64_t>(0, size.width() - 3 * count + 1);
    const std::int64_t q = w / count;
    return static_cast<long>(3 * (count * (q + 1) - 1) + 2);
}

// ---- The lock and the table's values.

bool ZMTableView::aquirelock() {
    if (table == nullptr) {
        return false;
    }
    // The draw-lock bit is set before isBusy() is asked; on a busy table it is cleared again, so a
    // failed attempt leaves no bit behind.
    table->flags.fetch_or(kTableDrawLock, std::memory_order_seq_cst);
    if (table->isBusy()) {
        releaselock();
        return false;
    }
    return true;
}

void ZMTableView::releaselock() {
    if (table != nullptr) {
        table->flags.fetch_and(~static_cast<std::uint32_t>(kTableDrawLock), std::memory_order_seq_cst);
    }
}

float ZMTableView::entryValue(unsigned long i) {
    // readPos is put back to its value from before the read only if it equals i afterwards; any
    // other value is left as found.
    const float saved = table->readPos.load();
    const float v = table->getValue(i);
    float moved = static_cast<float>(i);
    table->readPos.compare_exchange_strong(moved, saved);
    return v;
}

void ZMTableView::changed() {
    // Pixel-graph tables rebuild their buffer at once; the others only redraw.
    setDirty(true);
    if ((tableFlags() & kTablePixelGraph) != 0) {
        updateGraphBuffer();
    }
}

// ---- Pixel graph.

void ZMTableView::updateGraphBuffer() {
    if (table == nullptr || table->size == 0) {
        return;
    }
    const float glide = glideAmount != nullptr ? zmUnitOrZero(*glideAmount) : 0.f;
    // Recorded here so the next update() sees no glide change and does not rebuild again.
    lastGlideAmount = glide;
    float* values = renderer.values.get();
    const std::int64_t w = renderer.width();
    if (values == nullptr || w <= 0) {
        return;
    }
    const auto n = static_cast<std::int64_t>(table->size);
    // c columns per entry: a 100-pixel buffer and 8 entries give c 12, 96 filled columns, and 4
    // trailing columns that repeat the last value.
    const std::int64_t c = w / n;
    std::int64_t column = 0;
    if (c == 0) {
        // More entries than columns: each column shows the entry under it.
        for (; column < w; ++column) {
            // With 200 entries over 50 columns, column 10 shows entry 40.
            values[column] = table->getValueRelative(static_cast<unsigned long>(column * n / w));
        }
    } else {
        // The first b columns of each entry ramp from the previous entry's value: with c 12 and
        // glide 0.5, b is 6, column 0 holds the previous value and column 3 lies halfway. The
        // first entry ramps up from 0.
        const auto b = static_cast<std::int64_t>(static_cast<float>(c) * glide);
        float previous = 0.f;
        for (std::int64_t i = 0; i < n; ++i) {
            const float v = table->getValueRelative(static_cast<unsigned long>(i));
            for (std::int64_t k = 0; k < c; ++k) {
                values[column++] =
                    k < b ? previous + static_cast<float>(k) * (v - previous) / static_cast<float>(b) : v;
            }
            previous = v;
        }
        // c and n are at least 1 here, so column - 1 is a written column.
        for (const float last = values[column - 1]; column < w; ++column) {
            values[column] = last;
        }
    }
    if ((tableFlags() & kTableBipolar) != 0) {
        renderer.bufferDrawFillBipolarRaw();
    } else {
        renderer.bufferDrawFillRaw(0);
    }
}

void ZMTableView::drawAntiAliased(CDrawContext* context) {
    ZMRawBlit& buffer = *renderer.pixelBuffer;
    // A buffer without pixels is drawn once, filled by updateGraphBuffer, then drawn again.
    if (buffer.pixels == nullptr) {
        buffer.draw(context, graphRect, CPoint(0, 0));
        updateGraphBuffer();
    }
    buffer.draw(context, graphRect, CPoint(0, 0));
}

// ---- Drawing.

void ZMTableView::draw(CDrawContext* context) {
    if (!isVisible() || table == nullptr || context == nullptr) {
        return;
    }
    LockScope lock(*this);
    // On a busy table nothing is drawn and the view is not marked clean, unlike the empty-table
    // case below.
    if (!lock) {
        return;  // busy: drawn again once it is not
    }
    if (table->size != 0 && graphRect.width() > 0 && graphRect.height() > 0) {
        // A pending update() runs first, so layout and watched values are current before drawing;
        // a pixel graph wins over a film strip, which wins over vector drawing.
        if (needsUpdate) {
            needsUpdate = false;
            update(nullptr);
        }
        const std::uint32_t flags = tableFlags();
        if ((flags & kTablePixelGraph) != 0) {
            drawAntiAliased(context);
        } else if (cellBitmap != nullptr) {
            drawFilmStrip(context, flags);
        } else {
            drawVector(context, flags);
        }
    }
    setDirty(false);
}

void ZMTableView::drawRect(CDrawContext* context, const CRect& updateRect) {
    if (!checkUpdate(updateRect) || !isVisible()) {
        return;
    }
    // Only the pixel graph draws part of itself; every other kind is redrawn whole through draw().
    if ((tableFlags() & kTablePixelGraph) == 0) {
        draw(context);
        return;
    }
    LockScope lock(*this);
    if (!lock || table->size == 0) {
        return;
    }
    ZMRawBlit& buffer = *renderer.pixelBuffer;
    // A surface without pixels is created and the buffer is rebuilt before the part is copied.
    if (buffer.pixels == nullptr) {
        buffer.ensureSurface(context);
        needsUpdate = true;
    }
    if (needsUpdate) {
        needsUpdate = false;
        update(nullptr);
        updateGraphBuffer();
    }
    buffer.drawPart(context, graphRect, updateRect);
    setDirty(false);
}

void ZMTableView::drawVector(CDrawContext* context, std::uint32_t flags) {
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    if ((flags & kTableNoBackground) == 0) {
        // The bitmap is drawn no larger than itself; without one, the fill leaves the view's left
        // column and top row uncovered.
        if (backBitmap != nullptr && backBitmap->checkInitialization()) {
            CRect dest = size;
            dest.setWidth(std::min(dest.width(), backBitmap->getWidth()));
            dest.setHeight(std::min(dest.height(), backBitmap->getHeight()));
            backBitmap->draw(context, dest);
        } else {
            context->setFillColor(backColour);
            context->drawRect(CRect(size.left + 1, size.top + 1, size.right, size.bottom), kDrawFilled);
        }
    }
    if ((flags & kTableBoxSign) != 0 && !box.isEmpty()) {
        context->drawRect(box);
        const CCoord middle = box.top + box.height() / 2;
        // A horizontal stroke through the box's middle, 1 pixel in from each side.
        context->drawLine(CPoint(box.left + 1, middle), CPoint(box.right - 1, middle));
    }
    drawLines(context);
    // -1 means no marker; only drawCurve sets it, and it is drawn last so it lies over the grid
    // and strips.
    CCoord marker = -1;
    if ((flags & kTableInterpolate) != 0) {
        drawCurve(context, flags, marker);
    } else {
        drawBars(context, flags);
    }
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    if ((flags & kTableBeatGrid) != 0) {
        context->setFrameColor(lineColour);
        for (const CCoord x : zmTableGridLines(graphRect, visibleBeats(), hiddenBeats())) {
            context->drawLine(CPoint(x, graphRect.top), CPoint(x, graphRect.bottom));
        }
    }
    if ((flags & kTableTopStrip) != 0) {
        drawTopStrip(context);
    }
    if ((flags & kTableLoopStrip) != 0 && !loopStrip.isEmpty()) {
        const auto n = static_cast<float>(table->size);
        const auto w = static_cast<float>(loopStrip.width());
        context->setFillColor(secondColour);
        // Loop bounds are entry positions scaled to the strip: with 16 entries, a 160-pixel strip
        // and a loop from 4 to 8, the fill spans pixels 40 to 80.
        context->drawRect(CRect(loopStrip.left + pixel(table->loopStart / n * w), loopStrip.top,
                                loopStrip.left + pixel(table->loopEnd / n * w), loopStrip.bottom),
                          kDrawFilled);
    }
    if (marker >= 0) {
        context->setFrameColor(secondColour);
        context->drawLine(CPoint(marker, graphRect.top + 1), CPoint(marker, graphRect.bottom - 1));
    }
}

void ZMTableView::drawLines(CDrawContext* context) {
    // A zero span makes each ratio infinite or NaN, which zmUnitOrZero turns into 0, so such lines
    // sit at the level of the range's bottom.
    const float span = std::fabs(table->maximum - table->minimum);
    const auto h = static_cast<float>(graphRect.height());
    const float c = -5.f * zmUnitOrZero(zoomY) * static_cast<float>(graphRect.height()) * (1.f - zmUnitOrZero(scrollY));
    context->setFrameColor(lineColour);
    const auto drawAt = [&](float value) {
        const float r = zmUnitOrZero((value - table->minimum) / span);
        // The same mapping as curveY but without its clamp, so lines scrolled out of the graph are
        // skipped instead of pinned.
        const CCoord y = pixel(static_cast<float>(graphRect.bottom) + c - r * h);
        if (y >= graphRect.top && y <= graphRect.bottom) {
            context->drawLine(CPoint(graphRect.left, y), CPoint(graphRect.right, y));
        }
    };
    if (showZeroLine) {
        drawAt(0.f);
    }
    if (showDefaultLine) {
        drawAt(table->defaultValue);
    }
    // The overlay is sampled once per pixel column with the same zoom and scroll as the main
    // curve.
    if (overlayTable != nullptr && overlayTable->size != 0) {
        const auto s = static_cast<float>(overlayTable->size);
        const auto m = static_cast<float>(static_cast<std::int64_t>((1.f - zmUnitOrZero(zoomX)) * s));
        const float step = m / static_cast<float>(graphRect.width());
        if (step > 0.f && std::isfinite(step)) {
            float position = (s - m) * zmUnitOrZero(scrollX);
            for (CCoord x = graphRect.left; x < graphRect.right; ++x, position += step) {
                const CPoint point(x, curveY(overlayTable->getValueRelative(position)));
                if (x == graphRect.left) {
                    context->moveTo(point);
                } else {
                    context->lineTo(point);
                }
            }
        }
    }
}

void ZMTableView::drawCurve(CDrawContext* context, std::uint32_t flags, CCoord& markerColumn) {
    const auto n = static_cast<float>(table->size);
    // One sample per pixel column, with position advancing step entries per pixel: 100 visible
    // entries over 200 pixels give step 0.5.
    const auto m = static_cast<float>(static_cast<std::int64_t>((1.f - zmUnitOrZero(zoomX)) * n));
    const float step = m / static_cast<float>(graphRect.width());
    if (!(step > 0.f) || !std::isfinite(step)) {
        return;
    }
    const bool stems = (flags & kTableStems) != 0;
    const bool mark = (flags & kTableMarkCurrent) != 0;
    const float readPosition = table->readPos.load();
    context->setLineWidth(2);
    context->setFrameColor(barColour);
    float position = (n - m) * zmUnitOrZero(scrollX);
    for (CCoord x = graphRect.left; x < graphRect.right; ++x, position += step) {
        const CPoint point(x, curveY(table->getValueRelative(position)));
        if (x == graphRect.left) {
            context->moveTo(point);
        } else {
            context->lineTo(point);
        }
        if (stems) {
            context->drawLine(point, CPoint(x, graphRect.bottom));
        }
        // The marker goes on the first column whose span from position to position + step holds
        // readPos.
        if (mark && markerColumn < 0 && position <= readPosition && readPosition < position + step) {
            markerColumn = x;
        }
    }
}

void ZMTableView::drawBars(CDrawContext* context, std::uint32_t flags) {
    const auto n = static_cast<std::int64_t>(table->size);
    const CCoord w = graphRect.width(), h = graphRect.height();
    const bool grid = (flags & kTableBeatGrid) != 0;
    // k + 1 is the bar width and pitch the distance between bar starts: 8 bars over 160 pixels
    // give width 20 with no gap, or width 19 plus a 1-pixel gap with the beat grid.
    const CCoord k = grid ? (w - 2 * n + 2) / n : w / n - 1;
    const CCoord pitch = k + 1 + (grid ? 1 : 0);
    if (k + 1 <= 0) {
        return;  // more bars than fit
    }
    context->setLineWidth(1);
    context->setLineStyle((flags & kTableDashed) != 0 ? kLineOnOffDash : kLineSolid);
    context->setFrameColor(lineColour);
    const bool mark = (flags & kTableMarkCurrent) != 0;
    const float readPosition = table->readPos.load();
    const bool bipolar = (flags & kTableBipolar) != 0;
    const CCoord middle = graphRect.bottom - h / 2;
    CCoord previousTop = graphRect.bottom;
    for (std::int64_t i = 0; i < n; ++i) {
        const float r = table->getValueRelative(static_cast<unsigned long>(i));
        // Bars reach at most h - 1 pixels high.
        const CCoord height = pixel(r * static_cast<float>(h - 1));
        const CCoord x0 = graphRect.left + 1 + i * pitch;
        const CCoord top = graphRect.bottom - height;
        const bool current = static_cast<float>(i) <= readPosition && readPosition < static_cast<float>(i + 1);
        // With current marking on, every bar but the current one takes the second colour.
        context->setFillColor(mark && !current ? secondColour : barColour);
        if (bipolar) {
            // Bipolar bars run between the graph's middle and the value's top, in either
            // direction.
            context->drawRect(CRect(x0, std::min(middle, top), x0 + k + 1, std::max(middle, top)), kDrawFilled);
        } else if (height > 0) {
            const CRect bar(x0, top, x0 + k + 1, graphRect.bottom);
            if (barBitmap != nullptr) {
                zmDrawStripFrame(barBitmap, context, bar, CPoint(0, 0),
                                 (flags & kTableTransparentBars) != 0 ? ZMFrameBlend::Transparent
                                                                      : ZMFrameBlend::Opaque);
            } else {
                context->drawRect(bar, kDrawFilled);
            }
        }
        if ((flags & kTableConnect) != 0 && i > 0) {
            // A vertical line at each bar's left edge joins the previous bar's top to this one.
            context->drawLine(CPoint(x0, previousTop), CPoint(x0, top));
        }
        previousTop = top;
    }
    if ((flags & kTableSeparators) != 0) {
        for (std::int64_t i = 0; i < n; ++i) {
            // Each separator sits k pixels right of its bar's start x0.
            const CCoord x = graphRect.left + k + 1 + i * pitch;
            context->drawLine(CPoint(x, graphRect.top + 1), CPoint(x, graphRect.bottom));
        }
    }
}

void ZMTableView::drawTopStrip(CDrawContext* context) {
    // The fill goes first, the labels over it, and the black frame last so nothing covers it.
    context->setFillColor(ZMLIB::getZMColor(kZMColour10));
    context->drawRect(topStrip, kDrawFilled);
    if (font != nullptr) {
        context->setFont(font, fontSize);
    }
    for (const ZMTableBeatLabel& label : beatLabels()) {
        context->setFontColor(label.colour);
        context->drawString(label.text.c_str(), label.box, kCenterText);
    }
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(kBlackCColor);
    context->drawRect(topStrip);
}

void ZMTableView::drawFilmStrip(CDrawContext* context, std::uint32_t flags) {
    const auto n = static_cast<std::int64_t>(table->size);
    // Cells divide the whole view's width, not the graph's; more entries than pixels draw nothing.
    const CCoord cw = size.width() / n;
    if (cw <= 0) {
        return;
    }
    const float span = std::fabs(table->maximum - table->minimum);
    // Integer tables spanning more than one step pick frames by value, so with minimum 0 a value
    // of 3 is frame 3; the others scale the relative value, so 11 frames and 0.35 give frame 3.5,
    // read from frame 3's offset.
    const bool integerFilm = (flags & kTableInteger) != 0 && span > 1.f;
    const float readPosition = table->readPos.load();
    const CCoord frameSize = horizontalStrip ? cw : size.height();
    const ZMFrameBlend blend = (flags & kTableTransparentBars) != 0 ? ZMFrameBlend::Transparent : ZMFrameBlend::Opaque;
    std::vector<float> values(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto index = static_cast<unsigned long>(i);
        values[static_cast<std::size_t>(i)] =
            integerFilm ? entryValue(index) - table->minimum : table->getValueRelative(index);
        const float frame = integerFilm ? values[static_cast<std::size_t>(i)]
                                        : static_cast<float>(frameCount - 1) * values[static_cast<std::size_t>(i)];
        // Frames below 0, past the strip or not numbers draw nothing.
        if (!(frame >= 0.f) || frame >= 1.0e6f) {
            continue;
        }
        const CCoord source = static_cast<CCoord>(frame) * frameSize;
        CBitmap* strip =
            currentCellBitmap != nullptr && readPosition == static_cast<float>(i) ? currentCellBitmap : cellBitmap;
        const CRect dest(size.left + i * cw, size.top, size.left + (i + 1) * cw, size.bottom);
        zmDrawStripFrame(strip, context, dest, horizontalStrip ? CPoint(source, 0) : CPoint(0, source), blend, 128,
                         horizontalStrip);
    }
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(cellLineColour);
    const auto h = static_cast<float>(graphRect.height());
    // Connectors for relative values join neighbouring cells' levels one pixel left of each cell
    // boundary.
    if ((flags & kTableConnect) != 0 && !integerFilm) {
        for (std::int64_t i = 1; i < n; ++i) {
            const CCoord x = size.left + i * cw - 1;
            context->drawLine(CPoint(x, graphRect.bottom - pixel(values[static_cast<std::size_t>(i - 1)] * h)),
                              CPoint(x, graphRect.bottom - pixel(values[static_cast<std::size_t>(i)] * h)));
        }
    }
    // For integer films the connectors use per-value heights from valueHeights, which must hold at
    // least span entries.
    if (integerFilm && valueHeights != nullptr && static_cast<float>(valueHeights->size()) >= span) {
        // The height of an entry's value: 0 for the minimum, else its entry
        // of the list; none for a value the list does not hold.
        const auto heightOf = [this](float v, CCoord& out) {
            if (!(v >= 0.f) || v >= 1.0e6f) {
                return false;
            }
            const auto k = static_cast<std::size_t>(v);
            if (k == 0) {
                out = 0;
                return true;
            }
            if (k - 1 >= valueHeights->size()) {
                return false;
            }
            out = static_cast<CCoord>((*valueHeights)[k - 1]);
            return true;
        };
        for (std::int64_t i = 1; i < n; ++i) {
            CCoord a = 0, b = 0;
            if (heightOf(values[static_cast<std::size_t>(i - 1)], a)
                && heightOf(values[static_cast<std::size_t>(i)], b)) {
                const CCoord x = size.left + i * cw - 1;
                context->drawLine(CPoint(x, graphRect.bottom - a), CPoint(x, graphRect.bottom - b));
            }
        }
    }
}

// ---- Idle tick.

void ZMTableView::update(CDrawContext* context) {
    (void)context;
    // Hidden or tableless views only keep the hover timing going.
    if (!isVisible() || table == nullptr) {
        updateHoverTiming();
        return;
    }
    const std::uint32_t flags = tableFlags();
    // layoutMarker is kept opposite the layout flag: whenever they match, the flag has changed
    // since the last layout, so the marker flips and the rects are rebuilt.
    if (((flags & kTableLayoutToggle) != 0) == layoutMarker) {
        layoutMarker = !layoutMarker;
        setViewSize(size);
    }
    for (ZMControl* child : childControls) {
        if (child != nullptr) {
            child->update(nullptr);
        }
    }
    // readPos changes trigger a redraw only when the current step is marked.
    if ((flags & kTableMarkCurrent) != 0) {
        const float readPosition = table->readPos.load();
        if (readPosition != lastReadPosition) {
            lastReadPosition = readPosition;
            changed();
        }
    }
    const float glide = glideAmount != nullptr ? zmUnitOrZero(*glideAmount) : 0.f;
    if (glide != lastGlideAmount) {
        lastGlideAmount = glide;
        changed();
    }
    const std::int64_t yChange = table->getYChange();
    // A y change only marks the view dirty; it does not rebuild the pixel graph.
    if (yChange != lastYChange) {
        lastYChange = yChange;
        setDirty(true);
    }
    updateHoverTiming();
    if ((flags & kTableWatchValues) != 0) {
        // Only entries both copied and still present are compared, so entries added after setTable
        // go unwatched.
        const auto count = std::min<std::uint64_t>(valueCopy.size(), table->size);
        bool differed = false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const float v = entryValue(static_cast<unsigned long>(i));
            float& seen = valueCopy[static_cast<unsigned long>(i)];
            // Two NaNs count as equal, so a NaN entry does not cause a redraw on every tick; the
            // copy is updated, so each change is reported once.
            if (v != seen && !(std::isnan(v) && std::isnan(seen))) {
                seen = v;
                differed = true;
            }
        }
        if (differed) {
            changed();
        }
    }
}
