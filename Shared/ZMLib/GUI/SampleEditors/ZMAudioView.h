#pragma once
// The sample display: the waveform of one source (a ZMSampleData, a
// ZMSamplerPlusData, or raw float data the caller owns) with its own zoom and
// scroll bars, a play-position marker and, for sample data, the loop region.
// Command-clicks (Ctrl) and Option-clicks (Alt) move the loop start and end to
// rising zero crossings; a plain click on sample or sampler-plus data opens
// the file dialog, a dropped file loads, and an attached sample menu loads
// the file picked in it.
//
// Peaks are computed once per pixel column of the waveform area and kept
// until the zoom, the scroll position, the source or the waveform area
// change; a play-position move only redraws from the kept peaks. Raw and
// sampler-plus values that are not finite read as 0; a waveform area
// narrower than one column draws no wave. The lines are kept as a picture
// until something they show changes, so that a marker move only copies them.
//
// While the frame's plug-in object holds drawLock at a value other than 0
// nothing is drawn; while a draw runs, drawingFlag is 1. Without a plug-in
// object both are skipped.
//
// Threads: the GUI thread only.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ZMDisplay;
class ZMOptionMenu;
class ZMSampleData;
class ZMSamplerPlusData;
class ZMScrollbarX;
class ZMScrollbarY;
class ZMScrollXY;

class ZMAudioView : public ZMControl, public CControlListener {
public:
    // Tags of the children.
    static constexpr long kTagScrollbarX = 0;
    static constexpr long kTagScrollbarY = 1;
    static constexpr long kTagScrollXY = 2;
    static constexpr long kTagSampleMenu = 3;
    // The largest part of the sample the horizontal zoom hides.
    static constexpr float kMaxXZoom = 0.98f;

    // [main] With plain the waveform fills the view and there are no bars;
    // otherwise the waveform area is the view less 3 pixels left, 8 above,
    // 20 right and 12 below, with the bars around it.
    ZMAudioView(const CRect& size, CControlListener* listener, long tag, ZMFrame* frame, bool plain);
    // [main] Deletes the bars and the extra view.
    ~ZMAudioView() override;
    ZMAudioView(const ZMAudioView&) = delete;
    ZMAudioView& operator=(const ZMAudioView&) = delete;

    // ---- Kit operations.
    // [main] The waveform of the source, or the empty view (see the header).
    void draw(CDrawContext* context) override;
    // [main] Stores the visibility; the mouse works only while visible.
    void setVisible(bool state) override;
    // [main] Bars and extra view first; then loop clicks, or the file dialog
    // (answering not handled after it, as the view's owner may act too).
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] Loads the first dropped item as a file; taken when the view
    // shows sample or sampler-plus data.
    bool onDrop(CDragContainer* drag, const CPoint& where) override;
    // [main] The idle poll: new sampler-plus content, a ready sample, the
    // play position and the name display's countdowns.
    void update(CDrawContext* context) override;
    // [main] The view moves and the waveform area follows it (the bars keep
    // their places; without the vertical bar the area reaches the right edge).
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    // [main] The bars' and the sample menu's reports.
    void valueChanged(CControl* control) override;

    // ---- The view's own operations.
    // [main] Deletes the vertical bar and the corner field; the horizontal
    // bar and the waveform area grow 20 pixels to the right. Nothing on a
    // plain view.
    void turnOffYScrollbar();
    // [main] Raw data owned by the caller: frames floats, the play position
    // and the first frame shown at zoom 0 (null: the shared zero). Neither
    // marks the view dirty nor the peaks stale. Sample or sampler-plus data,
    // while set, is shown instead.
    void setData(float* samples, int frames, const float* position, const int* startOffset);
    // [main] Shows the sampler-plus data (null: none).
    void setData(ZMSamplerPlusData* data);
    // [main] Shows the sample data (null: none).
    void setData(ZMSampleData* data);
    // [main] No sample or sampler-plus data and no frames.
    void setNullData();
    // [main] The background bitmap over the view, else the back colour.
    void drawEmpty(CDrawContext* context);

    ZMControl* mouseTarget = nullptr;  // the child that took the press
    ZMScrollbarX* scrollbarX = nullptr;
    ZMScrollbarY* scrollbarY = nullptr;
    ZMScrollXY* scrollXY = nullptr;
    ZMControl* extraView = nullptr;  // owned; drawn, updated, hit and deleted with the bars
    ZMSampleData* sampleData = nullptr;
    ZMSamplerPlusData* samplerPlusData = nullptr;
    std::uint64_t shownRegionStart = 0;
    std::uint64_t shownRegionLength = 0;
    std::string shownPresetName;
    CControlListener* loopListener = nullptr;
    ZMOptionMenu* sampleMenu = nullptr;
    ZMDisplay* nameDisplay = nullptr;
    CRect waveRect;
    CColor markerColour{0, 255, 0, 255};
    CColor waveColour{255, 255, 0, 255};
    CColor loopColour{255, 255, 100, 0};
    const float* positionSource;
    float* rawSamples = nullptr;
    const int* startOffsetSource;
    std::vector<float> columnPeaks;  // one per column of waveRect
    float markerPosition = 0.f;
    float yZoom = 0.f;
    float xZoom = 0.f;
    float yPosition = 0.5f;
    float xPosition = 0.f;
    std::uint64_t frameCount = 0;
    std::int64_t hideNameCountdown = -1;
    std::int64_t showNameCountdown = -1;
    bool plain;
    bool nameDisplayOff = false;
    bool showLoop = false;
    bool peaksStale = true;

private:
    struct Wave;
    // What the drawn lines depend on besides the peaks.
    struct WaveKey {
        CRect rect;
        const void* samples = nullptr;
        std::uint64_t frames = 0;
        std::uint64_t regionStart = 0;
        double start = 0;
        double perColumn = 0;
        float yZoom = 0;
        float yPosition = 0;
        CColor wave;
        CColor loop;
        std::int32_t loopStart = 0;
        std::int32_t loopEnd = 0;
        bool operator==(const WaveKey&) const = default;
    };
    // The waveform area for a view rect, and columnPeaks sized to it.
    void placeWave(const CRect& rect);
    // The bars and the extra view, in hit-test order (null where missing).
    std::array<ZMControl*, 4> children() const;
    void drawChildren(CDrawContext* context);
    void drawWave(CDrawContext* context, const Wave& wave);
    // The peaks' lines (and the loop's) into context, from frame start on.
    void drawLines(CDrawContext* context, const Wave& wave, double start, double perColumn, bool loop);
    // Loop clicks on sample data: true when the press was one.
    bool loopClick(const CPoint& where, long buttons);
    // The file dialog: the chosen path, or empty.
    std::string chooseFile();
    // After a load that changed the source: value, listener and redraw.
    void reportLoad(float frames);
    void loadFromMenu();
    void redraw(CDrawContext* context);
    bool showsRawData() const;

    int rawFrames = 0;
    // The lines as last drawn, one pixel wider and taller than waveRect
    // (the bottom row takes a level of 0), and what they showed.
    std::unique_ptr<COffscreenContext> wavePicture;
    WaveKey pictureKey;
};
