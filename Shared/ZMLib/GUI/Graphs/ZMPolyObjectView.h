#pragma once
// A variable list of objects that the owner describes in plain float arrays
// (position, size, an alpha or line width, a source point in a sprite and a
// colour per object), drawn as sprite rectangles, filled rectangles, lines,
// dashed lines or ellipses with the kit's draw context; or, in the
// compositing form, blended sprite by sprite into the pixel memory of a
// ZMBitmap (alpha first) that several views may share and copied onto the
// screen once per redraw pass. A press on an object selects it; presses,
// drags and releases reach the listener as five numbers in mouseReport.
//
// Geometry of object i, with the integer copies X, Y, W, H:
// - modes 0 and 1 (and picking): x from left + X to left + X + W, y from
//   bottom - Y up to bottom - Y - H (y measured upward from the bottom);
// - modes 2 to 6: the corners (left + X, top + Y) and (left + W, top + H);
// - compositing: destination columns X to X + W - 1 and rows Y to Y + H - 1
//   from its top-left corner.
//
// Values are truncated toward zero into integer copies (values that are
// not numbers count as 0, and magnitudes are limited to 2^30), so the view
// redraws only when a value crosses a whole unit. The owner's arrays must
// hold at least as many entries as the count says. A destination is
// reference counted: each view that composites into it holds one reference.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/GUI/Raster/ZMBitmap.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

class ZMPolyObjectView;

// Views that composite into one destination: the first view set up owns
// the destination, the others share it. The record belongs to the caller
// and must outlive its views' drawing.
struct ZMPolyBlitGroup {
    ZMPolyObjectView* owner = nullptr;
    // The frame's draw count of the pass in progress; -1 when registered.
    std::int32_t stamp = -1;
    std::int32_t memberCount = 0;
    std::int32_t drawnCount = 0;
};

class ZMPolyObjectView : public ZMControl {
public:
    enum Source { kX = 0, kY, kWidth, kHeight, kAlpha, kSourceX, kSourceY, kRed, kGreen, kBlue, kSourceCount };
    enum Mode {
        kSprites = 0,
        kFilledRects,
        kLines,
        kDashedLines,
        kArcs,
        kDashedArcs,
        kFilledArcs,
    };
    // Counts above this are taken as this.
    static constexpr int kMaxObjects = 1 << 20;

    // [main] No sources, count 0, no sprite, no destination, mode 0, no
    // background bitmap, transparency off; the background, picking and blit
    // flags on; no object selected.
    ZMPolyObjectView(CRect size, CControlListener* listener, int tag, ZMFrame* frame);
    // [main] Releases the destination, the sprite's pixels and the copies.
    ~ZMPolyObjectView() override;

    // [main] Takes the count (truncated, 0 to kMaxObjects; nothing without
    // a count source) and the integer copies of the set sources; every copy
    // is made anew when the count grew. Without a destination the object
    // rectangles are rebuilt for the current mode.
    void saveLocal();
    // [main] True when, below the count, an entry of a set source truncates
    // to another value than its copy; false while the count is 0.
    bool isObjDirty();
    // [main] The hover information; then, when visible and isObjDirty: with
    // a destination the copies are taken (and, outside a group, the picture
    // is composited again at the next draw); the view is dirty.
    void update(CDrawContext* context) override;
    // [main] MydrawRect over the view or the update rect.
    void draw(CDrawContext* context) override;
    void drawRect(CDrawContext* context, const CRect& updateRect) override;
    // [main] As every control's; then the width and height (as floats)
    // through widthOutput and heightOutput when set.
    void setViewSize(const CRect& rect, bool invalidate = true) override;

    // [main] Press: when the point lies in the view (edges included), the
    // view is visible, a count source is set and picking is on, the first
    // object under the point is selected, reported (1, right button, index,
    // 0, 0) and told to the listener: handled. Otherwise, or without a hit,
    // the point is remembered and the press is not handled.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] While an object is selected (always with picking off): the
    // motion since the last point into the report, the listener told, the
    // view dirty; handled. Otherwise not handled.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] While an object is selected (always with picking off): no
    // selection, the report all 0, the listener told; handled.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] The object the press handler would select at the point, -1 for
    // none: the first one, below both the count source's value and the
    // count of the copies, whose x span and vertical span (between top + VH -
    // Y - H and top + VH - Y) hold the point, edges included.
    int mouseToObjectIndex(CPoint& where);

    // [main] Compositing set-up (nothing without a sprite). In a group the
    // first view owns the destination and the others share it. With drop
    // the view returns to kit drawing. A given bitmap becomes the
    // destination (shared); otherwise, without one, the view makes its own
    // of (width rounded down to a multiple of 4, plus 4) x height, alpha
    // first. The sprite's pixels are copied when it has a picture.
    void setupSuperBlit(ZMBitmap* given, bool drop);
    // [main] Releases the destination: kit drawing from now on.
    void clearDestination();
    // [main] Copies the sprite's picture into spritePixels: 16-byte aligned
    // words with the bytes alpha, red, green, blue (premultiplied) in memory.
    // Without a loaded sprite no copy is left.
    void initUseBmpData();
    // [main] Blends every object's sprite rectangle into the destination
    // (cleared first outside a group), cut to the view and the sprite; an
    // object with a negative source point is skipped. Nothing when the
    // destination is not exactly the rounded width by the view's height.
    void DrawSuperBlit();
    // [main] Draws the view's objects, or composites and copies, in area.
    void MydrawRect(CDrawContext* context, const CRect& area);

    // ---- Pixel routines on the destination's memory (nothing without one).
    // These take byte 3 of a pixel as its alpha.
    // [main] Blends the colour into pixel (x, y) when it lies inside.
    void setPixel(int x, int y, CColor c);
    // [main] Bytes 0 to 2 of every pixel times its byte 3, shifted by 8.
    void preMultDestination();
    // [main] A test pattern: pixels 100 to 999 become 0, 99, 244, 149 (in
    // memory order), then preMultDestination. Nothing in a destination of
    // fewer than 1000 pixels.
    void BlitFun();
    // [main] b blended over a (both premultiplied): both are un-premultiplied,
    // then a takes the mix, premultiplied with the new alpha, and that alpha.
    void mixColor(CColor& a, CColor& b);
    // [main] The colour premultiplied anew for another alpha.
    void setNewAlpha(CColor& c, unsigned char alpha);
    // [main] Frees the copies and the rectangles; the count becomes 0.
    void deinit();

    bool alphaFromSource = false;
    // Owned; width x height words of the sprite as copied.
    std::uint32_t* spritePixels = nullptr;
    std::int64_t spritePixelsWidth = 0;
    std::int64_t spritePixelsHeight = 0;
    // One reference held; null: kit drawing.
    ZMBitmap* destination = nullptr;
    bool destinationShared = false;
    ZMPolyBlitGroup* blitGroup = nullptr;  // not owned
    CPoint lastMouse;
    float* objectCountSource = nullptr;
    float* objectSources[kSourceCount] = {};
    int count = 0;
    std::vector<int> copies[kSourceCount];
    std::vector<CRect> objectRects;
    float* widthOutput = nullptr;
    float* heightOutput = nullptr;
    // Pressed, right button, object index, dx, dy.
    float mouseReport[5] = {};
    CBitmap* sprite = nullptr;  // not owned
    int selectedObject = -1;
    int objectMode = kSprites;
    bool drawBackground = true;
    bool pickingEnabled = true;
    bool needsBlit = true;

private:
    void drawObjects(CDrawContext* context, const CRect& area);
    void drawSprites(CDrawContext* context, const CRect& area);
    void composite(CDrawContext* context, const CRect& area);
    void releaseDestination();
    void freeSpritePixels();
    void tellListener();
    // The destination's pixel count; 0 when it has no memory.
    std::int64_t destinationPixels();
};
