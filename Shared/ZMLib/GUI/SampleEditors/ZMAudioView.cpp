/*
 * Shows a sample's waveform from one of three sources: a 16-bit sample, a region of a sampler-plus
 * buffer, or a caller's float array. It also lets the user load, drop or pick files and move loop
 * points. draw chooses the source into a Wave. drawWave paints the background, rebuilds an
 * offscreen picture of the peak lines only when a key of everything they show changes, then adds
 * the play marker. The zoom and position fields are shared with the scrollbar children; their
 * changes arrive in valueChanged and mark the cached column peaks stale. update polls for reloads,
 * region and marker changes and advances the name countdowns.
 */
#include "Shared/ZMLib/GUI/SampleEditors/ZMAudioView.h"

#include "Platform/VSTGUI/CDragContainer.h"
#include "Shared/ZMLib/Files/ZMFileChooser.h"
#include "Shared/ZMLib/GUI/Controls/ZMDisplay.h"
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "Shared/ZMLib/GUI/Widgets/ZMScrollXY.h"
#include "Shared/ZMLib/PluginBase/ZMPluginBase.h"
#include "Shared/ZMLib/Sampler/ZMSampleData.h"
#include "Shared/ZMLib/Sampler/ZMSamplerPlusData.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace {

// The shared zeros a view reads while the caller gives no position or offset.
const float thenullfloat = 0.f;
const int thenullint = 0;

constexpr CCoord kBarGap = 20;  // room right of the waveform for the vertical bar

// k modulo n in 0 to n - 1 (n > 0), negative k included.
std::uint64_t wrapFrame(std::int64_t k, std::uint64_t n) {
    // Example: wrapFrame(-3, 10) gives r = -3 and returns 7. n must not be 0; drawLines reaches
    // this only after drawWave has returned for n == 0.
    const auto m = static_cast<std::int64_t>(n);
    const std::int64_t r = k % m;
    return static_cast<std::uint64_t>(r < 0 ? r + m : r);
}

// A value that is not finite reads as 0.
float finiteOrZero(float v) {
    return std::isfinite(v) ? v : 0.f;
}

// A double held to the range of std::int64_t before it is truncated.
std::int64_t truncToInt64(double v) {
    // ±9e18 lies inside the range of std::int64_t (about ±9.22e18), so the cast cannot overflow
    // and infinities clamp; NaN is the only value unequal to itself and gives 0.
    constexpr double kLimit = 9.0e18;
    if (!(v == v))
        return 0;
    return static_cast<std::int64_t>(std::trunc(std::clamp(v, -kLimit, kLimit)));
}

// Raises the plug-in's drawing marker for the lifetime of the object.
class DrawingMark {
public:
    // Clearing the flag in the destructor covers every return from draw after the mark is made.
    explicit DrawingMark(ZMPluginBase* plugin) : plugin_(plugin) {
        if (plugin_)
            plugin_->drawingFlag.store(1);
    }
    ~DrawingMark() {
        if (plugin_)
            plugin_->drawingFlag.store(0);
    }
    DrawingMark(const DrawingMark&) = delete;
    DrawingMark& operator=(const DrawingMark&) = delete;

private:
    ZMPluginBase* plugin_;
};

}  // namespace

// What one draw reads: frames 0 to frames - 1 of 16-bit samples, raw floats,
// or a region of a sampler-plus buffer (a frame past the buffer's end adds
// nothing to a peak and reads as 0).
struct ZMAudioView::Wave {
    const short* samples16 = nullptr;
    const float* samples = nullptr;
    std::uint64_t frames = 0;
    std::uint64_t regionStart = 0;
    std::uint64_t bufferFrames = std::numeric_limits<std::uint64_t>::max();
    bool region = false;

    // The value of frame k (0 <= k < frames).
    float valueAt(std::uint64_t k) const {
        // Dividing by 32768 maps -32768 to exactly -1.0.
        if (samples16)
            return static_cast<float>(samples16[k]) / 32768.f;
        if (!region)
            return finiteOrZero(samples[k]);
        // regionStart is tested before the subtraction, so the unsigned difference cannot wrap.
        if (regionStart >= bufferFrames || k >= bufferFrames - regionStart)
            return 0.f;
        return finiteOrZero(samples[regionStart + k]);
    }

    // The column's peak over count frames from frame first (wrapping at the
    // end): the maximum when it is larger in magnitude than the minimum, else
    // the minimum, both starting at 0.
    float peak(std::uint64_t first, std::uint64_t count) const {
        // Both extremes start at 0, so an all-positive column returns its maximum. Equal
        // magnitudes return the minimum: lo -0.4 and hi 0.3 give -0.4.
        float lo = 0.f, hi = 0.f;
        std::int32_t lo16 = 0, hi16 = 0;
        std::uint64_t k = first;
        while (count > 0) {
            // Reading stops at the last frame and k restarts at 0, so first 8 and count 5 over 10
            // frames reads 8 to 9, then 0 to 2.
            const std::uint64_t run = std::min(count, frames - k);
            if (samples16) {
                const short* s = samples16 + k;
                for (std::uint64_t j = 0; j < run; ++j) {
                    lo16 = std::min<std::int32_t>(lo16, s[j]);
                    hi16 = std::max<std::int32_t>(hi16, s[j]);
                }
            } else {
                std::uint64_t from = k, to = k + run;
                if (region) {
                    // Indices past the buffer are cut to its end, leaving an empty range:
                    // regionStart 90, bufferFrames 100, k 5 and run 10 read 95 to 99.
                    const std::uint64_t inBuffer = regionStart < bufferFrames ? bufferFrames - regionStart : 0;
                    from = std::min(from, inBuffer) + regionStart;
                    to = std::min(to, inBuffer) + regionStart;
                }
                for (std::uint64_t j = from; j < to; ++j) {
                    const float v = finiteOrZero(samples[j]);
                    lo = std::min(lo, v);
                    hi = std::max(hi, v);
                }
            }
            count -= run;
            k = 0;
        }
        if (samples16) {
            lo = static_cast<float>(lo16) / 32768.f;
            hi = static_cast<float>(hi16) / 32768.f;
        }
        return std::fabs(lo) < std::fabs(hi) ? hi : lo;
    }
};

// Both sources start at the shared zeros, so draw and update can dereference them before any
// setData.
ZMAudioView::ZMAudioView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, bool plain)
    : ZMControl(size, listener, tag, frame),
      positionSource(&thenullfloat),
      startOffsetSource(&thenullint),
      plain(plain) {
    setDirty(true);
    // No scrollbar exists yet, so placeWave reserves kBarGap on the right; the children are then
    // laid out from the resulting waveRect.
    placeWave(size);
    if (plain)
        return;
    scrollbarX = new ZMScrollbarX(CRect(waveRect.left, waveRect.bottom + 2, waveRect.right, waveRect.bottom + 12), this,
                                  kTagScrollbarX, frame, xZoom, xPosition);
    // valueChanged also holds xZoom to this limit after any scrollbar change.
    scrollbarX->zoomMax = kMaxXZoom;
    scrollbarY = new ZMScrollbarY(CRect(waveRect.right + 10, waveRect.top, waveRect.right + 20, waveRect.bottom), this,
                                  kTagScrollbarY, frame, yZoom, yPosition);
    // The left button drags the zooms, the right button the positions.
    scrollXY =
        new ZMScrollXY(CRect(waveRect.right + 10, waveRect.bottom + 2, waveRect.right + 20, waveRect.bottom + 12), this,
                       kTagScrollXY, frame, xZoom, yZoom, xPosition, yPosition);
}

ZMAudioView::~ZMAudioView() {
    // turnOffYScrollbar nulls the children it releases, so none is released twice here.
    for (ZMControl* child : children())
        if (child)
            child->forget();
}

void ZMAudioView::placeWave(const CRect& rect) {
    waveRect = rect;
    if (!plain) {
        // The gap stays while the vertical bar exists, and also before any bar is made. min and
        // max keep the rectangle ordered when the view is small: a height under 20 puts top + 8
        // below bottom - 12, so the two swap.
        const CCoord right = scrollbarY || !scrollbarX ? rect.right - kBarGap : rect.right;
        waveRect = CRect(std::min(rect.left + 3, right), std::min(rect.top + 8, rect.bottom - 12),
                         std::max(rect.left + 3, right), std::max(rect.top + 8, rect.bottom - 12));
    }
    // One peak per pixel column; the stale flag makes the next rebuild refill them.
    columnPeaks.assign(static_cast<std::size_t>(std::max<CCoord>(waveRect.width(), 0)), 0.f);
    peaksStale = true;
}

void ZMAudioView::turnOffYScrollbar() {
    if (plain || !scrollbarY)
        return;
    // The capture is dropped first, so a drag in progress is not routed to a released child.
    if (mouseTarget == scrollbarY || mouseTarget == scrollXY)
        mouseTarget = nullptr;
    scrollbarY->forget();
    scrollbarY = nullptr;
    if (scrollXY) {
        scrollXY->forget();
        scrollXY = nullptr;
    }
    // Non-plain views always create scrollbarX, so it is used unchecked and widened by the gap the
    // removed bar held.
    CRect bar = scrollbarX->getViewSize();
    bar.right += kBarGap;
    scrollbarX->setViewSize(bar);
    placeWave(size);
    setDirty(true);
}

void ZMAudioView::setVisible(bool state) {
    ZMControl::setVisible(state);
    setMouseEnabled(state);
}

void ZMAudioView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    placeWave(rect);
}

// ---------------------------------------------------------------- sources

bool ZMAudioView::showsRawData() const {
    // draw checks the two sample sources first, so raw floats show only when both are unset.
    return rawSamples && !sampleData && !samplerPlusData;
}

void ZMAudioView::setData(float* samples, int frames, const float* position, const int* startOffset) {
    rawSamples = samples;
    // Negative counts read as 0. A non-null position or offset pointer is read on every draw and
    // update, so it must stay valid while set.
    rawFrames = std::max(frames, 0);
    frameCount = static_cast<std::uint64_t>(rawFrames);
    positionSource = position ? position : &thenullfloat;
    startOffsetSource = startOffset ? startOffset : &thenullint;
}

void ZMAudioView::setData(ZMSamplerPlusData* data) {
    samplerPlusData = data;
    frameCount = data ? data->frames : 0;
    positionSource = &thenullfloat;
    peaksStale = true;
    setDirty(true);
}

void ZMAudioView::setData(ZMSampleData* data) {
    sampleData = data;
    frameCount = data ? static_cast<std::uint64_t>(std::max(data->length, 0)) : 0;
    positionSource = &thenullfloat;
    peaksStale = true;
    setDirty(true);
}

// rawSamples stays set, so the raw source still wins in draw, but with zero frames it paints only
// the background.
void ZMAudioView::setNullData() {
    frameCount = 0;
    rawFrames = 0;
    sampleData = nullptr;
    samplerPlusData = nullptr;
    positionSource = &thenullfloat;
    peaksStale = true;
    setDirty(true);
}

// ---------------------------------------------------------------- drawing

void ZMAudioView::drawEmpty(CDrawContext* context) {
    if (background) {
        background->draw(context, size);
        return;
    }
    context->setFillColor(backgroundColour);
    context->drawRect(size, kDrawFilled);
}

void ZMAudioView::draw(CDrawContext* context) {
    // The dirty flag is cleared before the lock check, so a draw skipped under drawLock waits for
    // the next invalidation.
    setDirty(false);
    ZMPluginBase* plugin = frame ? frame->frameEffect : nullptr;
    if (!isVisible() || (plugin && plugin->drawLock.load() != 0))
        return;
    DrawingMark mark(plugin);
    Wave wave;
    // Order of preference: a sampler-plus buffer with a left channel, then a 16-bit sample with
    // positive length, then raw floats; with none of these, only the background.
    if (samplerPlusData && samplerPlusData->left) {
        wave.samples = samplerPlusData->left;
        wave.frames = samplerPlusData->regionLength;
        wave.regionStart = samplerPlusData->regionStart;
        wave.bufferFrames = samplerPlusData->frames;
        wave.region = true;
    } else if (sampleData && sampleData->left && sampleData->length > 0) {
        wave.samples16 = sampleData->left;
        wave.frames = static_cast<std::uint64_t>(sampleData->length);
    } else if (showsRawData()) {
        wave.samples = rawSamples;
        wave.frames = static_cast<std::uint64_t>(rawFrames);
    } else {
        drawEmpty(context);
        return;
    }
    drawWave(context, wave);
}

// The array always has four slots, some possibly null, so every loop over it checks each entry.
std::array<ZMControl*, 4> ZMAudioView::children() const {
    return {scrollbarX, scrollbarY, scrollXY, extraView};
}

void ZMAudioView::drawChildren(CDrawContext* context) {
    for (ZMControl* child : children())
        if (child)
            child->draw(context);
}

void ZMAudioView::drawWave(CDrawContext* context, const Wave& wave) {
    drawChildren(context);
    if (background) {
        // The source offset makes the waveform area show the part of the background that lies
        // under it.
        background->draw(context, waveRect, CPoint(waveRect.left - size.left, waveRect.top - size.top));
    } else {
        context->setFillColor(backgroundColour);
        context->drawRect(waveRect, kDrawFilled);
    }
    frameCount = wave.frames;
    const std::uint64_t n = wave.frames;
    const CCoord w = waveRect.width();
    if (n == 0 || w < 1)
        return;
    if (columnPeaks.size() != static_cast<std::size_t>(w)) {
        columnPeaks.assign(static_cast<std::size_t>(w), 0.f);
        peaksStale = true;
    }
    // Example: 1000 frames, xZoom 0.75, xPosition 0.5 and offset 0 give 250 visible frames
    // starting at 375; 100 columns give 2.5 frames per column.
    const double visible = std::trunc((1.0 - static_cast<double>(xZoom)) * static_cast<double>(n));
    const double start = static_cast<double>(*startOffsetSource) + (static_cast<double>(n) - visible) * xPosition;
    const double perColumn = visible / static_cast<double>(w);
    const bool loop = showLoop && wave.samples16 && sampleData;
    // The marker position is left out of the key, so a marker move reuses the picture.
    const WaveKey key{waveRect,
                      wave.samples16 ? static_cast<const void*>(wave.samples16) : wave.samples,
                      n,
                      wave.regionStart,
                      start,
                      perColumn,
                      yZoom,
                      yPosition,
                      waveColour,
                      loop ? loopColour : CColor{},
                      loop ? sampleData->loopStart : 0,
                      loop ? sampleData->loopEnd : 0};
    // The lines are drawn again only when something they show changed; a
    // play-position move copies them and draws the marker.
    if (peaksStale || !wavePicture || !(key == pictureKey)) {
        // The picture is one pixel larger than waveRect each way, because lines reach waveRect's
        // right and bottom edges. The offset lets drawLines use view coordinates.
        wavePicture = std::make_unique<COffscreenContext>(nullptr, w + 1, waveRect.height() + 1, kTransparentCColor);
        wavePicture->setOffset(CPoint(-waveRect.left, -waveRect.top));
        drawLines(wavePicture.get(), wave, start, perColumn, loop);
        pictureKey = key;
    }
    wavePicture->copyFrom(context, CRect(waveRect.left, waveRect.top, waveRect.right + 1, waveRect.bottom + 1),
                          CPoint(0, 0), -1, kCopyOver);
    // A sampler-plus region gets no marker unless raw samples are also set.
    if (wave.region && !rawSamples)
        return;
    CCoord markerX = -1;
    double columnStart = start;
    // markerPosition is in frames, like start; the last column within one perColumn wins. Start
    // 375, perColumn 2.5 and marker 380 match the columns starting at 377.5, 380 and 382.5, and
    // the third is used.
    for (CCoord i = 0; i < w; ++i, columnStart += perColumn)
        if (std::fabs(static_cast<double>(markerPosition) - columnStart) <= perColumn)
            markerX = waveRect.left + i;  // a later column wins
    if (markerX >= 0) {
        context->setFrameColor(markerColour);
        context->drawLine(CPoint(markerX, waveRect.top + 1), CPoint(markerX, waveRect.bottom - 1));
    }
}

void ZMAudioView::drawLines(CDrawContext* context, const Wave& wave, double start, double perColumn, bool loop) {
    const std::uint64_t n = wave.frames;
    const CCoord w = waveRect.width();
    const double height = static_cast<double>(waveRect.height());
    // yZoom 0 gives scale 1 and offset 0, so v = 1 reaches full height and -1 the bottom. Higher
    // yZoom magnifies up to four times, and yPosition shifts the view, with 1 leaving the offset
    // at 0.
    const double zoomed = 3.0 * yZoom + 1.0;
    const double yOffset = -3.0 * yZoom * height * (1.0 - yPosition);
    const auto level = [&](float v) {
        return static_cast<CCoord>(std::clamp(zoomed * height * (0.5 * v + 0.5) + yOffset, 0.0, height));
    };
    const CCoord middle = waveRect.top + (waveRect.bottom - waveRect.top) / 2;
    const double loopStart = loop ? sampleData->loopStart : 0.0;
    const double loopEnd = loop ? sampleData->loopEnd : 0.0;

    context->setLineWidth(1);
    // The first point shows the unzoomed level of the first frame.
    const float first = wave.valueAt(wrapFrame(truncToInt64(start), n));
    const double firstLevel = std::clamp(height * (0.5 * first + 0.5), 0.0, height);
    context->moveTo(CPoint(waveRect.left, static_cast<CCoord>(std::trunc(waveRect.bottom - firstLevel))));
    for (CCoord i = 0; i < w; ++i) {
        const CCoord x = waveRect.left + i;
        float& peak = columnPeaks[static_cast<std::size_t>(i)];
        // When the peaks are not stale, the values from the last rebuild are drawn again, under
        // the current vertical mapping and colours.
        if (peaksStale) {
            const std::int64_t a = truncToInt64(start);
            // Example: a = 375 and perColumn 2.5 give ceil(377.5) - 375 = 3 frames, so
            // neighbouring columns can share a frame.
            const std::int64_t count =
                std::max<std::int64_t>(truncToInt64(std::ceil(static_cast<double>(a) + perColumn)) - a, 0);
            peak = wave.peak(wrapFrame(a, n), static_cast<std::uint64_t>(count));
        }
        // Columns inside the loop take loopColour, and a column within one perColumn of either
        // loop point also gets a full-height line.
        if (loop && start > loopStart && start < loopEnd) {
            context->setFrameColor(loopColour);
            if (start - perColumn < loopStart || start + perColumn > loopEnd)
                context->drawLine(CPoint(x, waveRect.bottom), CPoint(x, waveRect.top));
        } else {
            context->setFrameColor(waveColour);
        }
        const CCoord h = level(peak);
        context->lineTo(CPoint(x, waveRect.bottom - h));
        // Above 128 frames per column the path drops back to the mirrored level, drawing an
        // envelope. Above 32 it returns to the middle. At 32 or fewer it joins the peaks, and a
        // centre line is added after the loop.
        if (perColumn > 128.0)
            context->lineTo(CPoint(x, waveRect.top + h));
        else if (perColumn > 32.0)
            context->lineTo(CPoint(x, middle));
        start += perColumn;
    }
    peaksStale = false;
    if (perColumn <= 32.0) {
        context->setFrameColor(waveColour);
        context->drawLine(CPoint(waveRect.left, middle), CPoint(waveRect.right, middle));
    }
}

// ---------------------------------------------------------------- mouse and
// drops

bool ZMAudioView::loopClick(const CPoint& where, long buttons) {
    // Only Control or Alt clicks move loop points. onMouseDown calls this only while sampleData is
    // set.
    if (!showLoop || (buttons & (kControl | kAlt)) == 0)
        return false;
    const double n = std::max(sampleData->length, 0);
    const double visible = std::trunc((1.0 - static_cast<double>(xZoom)) * n);
    const CCoord width = size.right - size.left;
    const double along = width > 0 ? static_cast<double>(where.x - size.left) / static_cast<double>(width) : 0.0;
    // The frame is found as in drawWave, but across the whole view width instead of waveRect.
    const double f = std::trunc(visible * along + *startOffsetSource + (n - visible) * xPosition);
    const int frameIndex = static_cast<int>(std::clamp(f, -1.0, static_cast<double>(std::numeric_limits<int>::max())));
    // -1 snaps from the current loop point.
    sampleData->nextZero((buttons & kControl) != 0, frameIndex);
    if (loopListener)
        loopListener->valueChanged(this);
    if (frame)
        frame->setDirty(true);
    return true;
}

// A cancelled chooser gives an empty string.
std::string ZMAudioView::chooseFile() {
    ZMFileChooser chooser(frame ? frame->frameEffect : nullptr);
    chooser.addAudioTypes();
    std::string path;
    if (!chooser.load(path, "audiofilepath"))
        return std::string();
    return path;
}

void ZMAudioView::reportLoad(float frames) {
    setValue(frames);
    if (listener)
        listener->valueChanged(this);
    peaksStale = true;
    setDirty(true);
}

CMouseEventResult ZMAudioView::onMouseDown(CPoint& where, const long& buttons) {
    if (!isVisible() || !size.pointInsideWithEdges(where))
        return kMouseEventNotHandled;
    for (ZMControl* child : children()) {
        if (!child || !child->hitTest(where, buttons))
            continue;
        mouseTarget = child;
        child->onMouseDown(where, buttons);
        if (child == scrollbarX)
            scrollbarX->lastMouse = where;
        return kMouseEventHandled;
    }
    // With a 16-bit sample, an ordinary click opens the chooser, and the length is reported
    // whether or not a file was picked.
    if (sampleData) {
        if (loopClick(where, buttons))
            return kMouseEventHandled;
        const std::string path = chooseFile();
        if (!path.empty())
            sampleData->load(path.c_str(), nullptr, nullptr);
        reportLoad(static_cast<float>(sampleData->length));
        return kMouseEventNotHandled;
    }
    if (samplerPlusData) {
        const std::string path = chooseFile();
        if (!path.empty() && samplerPlusData->loadFile(path.c_str(), false, nullptr)) {
            reportLoad(static_cast<float>(samplerPlusData->regionLength));
            if (frame)
                frame->setDirty(true);
        }
        return kMouseEventNotHandled;
    }
    return kMouseEventHandled;
}

CMouseEventResult ZMAudioView::onMouseMoved(CPoint& where, const long& buttons) {
    // A captured child gets the move, and the whole frame is marked dirty, since the child changes
    // zoom values this view draws with.
    if (mouseTarget) {
        const CMouseEventResult result = mouseTarget->onMouseMoved(where, buttons);
        if (frame)
            frame->setDirty(true);
        return result;
    }
    setDirty(true);
    return kMouseEventNotHandled;
}

CMouseEventResult ZMAudioView::onMouseUp(CPoint& where, const long& buttons) {
    if (mouseTarget) {
        mouseTarget->onMouseUp(where, buttons);
        mouseTarget = nullptr;
    }
    setDirty(true);
    return kMouseEventNotHandled;
}

bool ZMAudioView::onDrop(CDragContainer* drag, const CPoint& where) {
    (void)where;
    long bytes = 0, type = 0;
    const void* item = drag ? drag->first(bytes, type) : nullptr;
    if (!item)
        return false;
    // The dragged item's bytes are taken as the path, with the drag's own length; a negative
    // length counts as 0.
    const std::string path(static_cast<const char*>(item), static_cast<std::size_t>(std::max(bytes, 0L)));
    if (samplerPlusData) {
        // A file that does not open leaves the sample as it was.
        if (samplerPlusData->loadFile(path.c_str(), false, nullptr)) {
            reportLoad(static_cast<float>(samplerPlusData->regionLength));
            if (frame)
                frame->setDirty(true);
        }
        return true;
    }
    if (sampleData) {
        // The length is reported without checking whether loading worked.
        sampleData->load(path.c_str(), nullptr, nullptr);
        reportLoad(static_cast<float>(sampleData->length));
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- children and
// idle

void ZMAudioView::loadFromMenu() {
    // A non-zero menu value picks a file entry; value 0 is the folder entry.
    if (sampleMenu->getValue() != 0.f) {
        char path[ZMOptionMenu::kPathBufferSize] = {};
        if (sampleData && sampleMenu->getFilePath(path, "wav"))
            sampleData->load(path, nullptr, nullptr);
        return;
    }
    // The folder entry: a new sample folder (the chooser stores it under
    // "Samplepath"), else the menu shows the sample's own folder again.
    ZMFileChooser chooser(frame ? frame->frameEffect : nullptr);
    // A result still equal to "EMPTY" counts as no folder chosen.
    std::string folder = "EMPTY";
    if (chooser.dir(folder, "Samplepath", "Choose Sample Directory", nullptr, nullptr) && folder != "EMPTY") {
        sampleMenu->ScanFolder(folder.c_str(), "wav", -1, true);
    } else if (sampleData) {
        sampleMenu->doPathCheck(sampleData->path.c_str(), "wav");
    }
}

void ZMAudioView::valueChanged(CControl* control) {
    const long childTag = control ? control->getTag() : -1;
    // The scrollbars write the shared zoom and position fields directly; here xZoom is held to its
    // limit and the peaks are rebuilt.
    if (childTag == kTagScrollbarX || childTag == kTagScrollbarY || childTag == kTagScrollXY) {
        // The corner field holds its pairs to 0 to 1 only.
        xZoom = std::min(xZoom, kMaxXZoom);
        peaksStale = true;
    } else if (childTag == kTagSampleMenu && sampleMenu) {
        loadFromMenu();
    } else {
        ZMMSGBOX("unknown value in ZMAudioView valuechanged : val:");
    }
    setDirty(true);
}

void ZMAudioView::redraw(CDrawContext* context) {
    // Without a context the view is only marked dirty, so a later update with a context draws it.
    if (context) {
        setDirty(false);
        draw(context);
    } else {
        setDirty(true);
    }
}

void ZMAudioView::update(CDrawContext* context) {
    if (!isVisible())
        return;
    // Comparing with the last shown preset and region catches a change made elsewhere; reportLoad
    // then marks the peaks stale and the view dirty.
    if (samplerPlusData
        && (samplerPlusData->presetName != shownPresetName || samplerPlusData->regionStart != shownRegionStart
            || samplerPlusData->regionLength != shownRegionLength)) {
        shownPresetName = samplerPlusData->presetName;
        shownRegionStart = samplerPlusData->regionStart;
        shownRegionLength = samplerPlusData->regionLength;
        reportLoad(static_cast<float>(shownRegionLength));
    }
    // A set ready flag means the sample changed: the menu rechecks its path, the peaks are
    // rebuilt, and the flag is cleared before redrawing.
    if (sampleData && sampleData->ready.load() != 0) {
        if (sampleMenu)
            sampleMenu->doPathCheck(sampleData->path.c_str(), "wav");
        peaksStale = true;
        sampleData->ready.store(0);
        redraw(context);
    } else if (isDirty()) {
        redraw(context);
    } else {
        for (ZMControl* child : children())
            if (child)
                child->update(context);
        const bool raw = showsRawData();
        // The raw source reads the caller's position. Otherwise, or when the raw position has not
        // moved, a 16-bit sample's playPosition is used.
        float position = raw ? *positionSource : markerPosition;
        if ((!raw || position == markerPosition) && sampleData)
            position = sampleData->playPosition.load();
        // Two NaNs never compare equal, so without this test a NaN position would redraw on every
        // update.
        if (position != markerPosition && !(std::isnan(position) && std::isnan(markerPosition))) {
            markerPosition = position;
            redraw(context);
        }
    }
    if (nameDisplayOff)
        return;
    // A counter fires when it reads 0 before its decrement, so a value of 3 acts on the fourth
    // update.
    if (hideNameCountdown-- == 0 && nameDisplay && nameDisplay->isVisible()) {
        nameDisplay->setVisible(false);
        invalidRect(nameDisplay->getViewSize());
    }
    if (showNameCountdown-- == 0 && nameDisplay && sampleData) {
        nameDisplay->setstr(sampleData->name.c_str());
        nameDisplay->setDirty(true);
        nameDisplay->setVisible(true);
    }
}
