/*
 * Draws a varying number of objects whose positions, sizes, colours and sprite offsets come from
 * float arrays the owner points the view at. saveLocal takes integer copies of those arrays, and
 * also the objects' rectangles when there is no destination bitmap; update compares the sources
 * against the copies and marks the view dirty on a change. Drawing goes straight to the context
 * (filled rectangles, lines, ellipses or sprite cut-outs) or, once setupSuperBlit has given the
 * view a destination bitmap, through DrawSuperBlit, which blends the sprite's premultiplied pixels
 * into that bitmap before it is copied to the screen. Views in a blit group share one owner's
 * bitmap and copy it out once every member has drawn. A press on an object, and the moves and
 * release after it, reach the listener through mouseReport.
 */
#include "Shared/ZMLib/GUI/Graphs/ZMPolyObjectView.h"

#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/GUI/Graphs/ZMGraphSources.h"

#include <algorithm>
#include <cstring>

using zmgraph::readSource;

namespace {

// Values the integer copies can hold; sums of three stay far inside 64 bits.
constexpr float kLimit = static_cast<float>(1 << 30);

// v truncated toward zero; not a number gives 0, magnitudes are limited.
int truncated(float v) {
    // A NaN compares unequal to itself; clamping before the cast keeps huge values and infinities
    // from an out-of-range conversion.
    if (!(v == v)) {
        return 0;
    }
    return static_cast<int>(std::clamp(v, -kLimit, kLimit));
}

// The low byte of an integer copy: colours and alphas.
std::uint8_t lowByte(int v) {
    return static_cast<std::uint8_t>(static_cast<unsigned>(v) & 0xFFu);
}

// The width of the pixel rows of a view w pixels wide.
CCoord roundedWidth(CCoord w) {
    // Example: 100 gives 104, and 103 also gives 104; a multiple of 4 still gains 4 pixels.
    // setupSuperBlit sizes the bitmap with this and DrawSuperBlit checks against it, so the two
    // must agree.
    return w / 4 * 4 + 4;
}

// The rect's edges in order.
CRect ordered(const CRect& r) {
    return CRect(std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                 std::max(r.top, r.bottom));
}

// Whether the rect meets the area, touching edges included.
bool meets(const CRect& r, const CRect& area) {
    return r.right >= area.left && area.right >= r.left && r.bottom >= area.top && area.bottom >= r.top;
}

}  // namespace

ZMPolyObjectView::ZMPolyObjectView(CRect size, CControlListener* listener, int tag, ZMFrame* frame)
    : ZMControl(size, listener, tag, frame) {}

ZMPolyObjectView::~ZMPolyObjectView() {
    // releaseDestination drops this view's reference to its own or shared destination bitmap.
    releaseDestination();
    freeSpritePixels();
    deinit();
}

// ---- The copies.

void ZMPolyObjectView::saveLocal() {
    // Without a count source nothing is copied and count keeps its old value.
    if (objectCountSource == nullptr) {
        return;
    }
    const int n = std::clamp(truncated(readSource(objectCountSource)), 0, kMaxObjects);
    // The arrays are only reallocated (and zeroed) when the count grows; on a shrink they keep
    // their size and only the first count entries are read.
    if (n > count) {
        for (std::vector<int>& copy : copies) {
            copy.assign(static_cast<std::size_t>(n), 0);
        }
        objectRects.assign(static_cast<std::size_t>(n), CRect());
    }
    count = n;
    // An unset source leaves its copy as it was (zeros after a growth).
    for (int s = 0; s < kSourceCount; ++s) {
        if (objectSources[s] == nullptr) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            copies[s][static_cast<std::size_t>(i)] = truncated(readSource(objectSources[s] + i));
        }
    }
    // Only the direct drawing path uses the rectangles; with a destination bitmap, DrawSuperBlit
    // works from the copies.
    if (destination != nullptr || count < 1) {
        return;
    }
    for (int i = 0; i < count; ++i) {
        const auto at = [this, i](Source s) { return static_cast<CCoord>(copies[s][static_cast<std::size_t>(i)]); };
        const CCoord x = at(kX), y = at(kY), w = at(kWidth), h = at(kHeight);
        CRect& r = objectRects[static_cast<std::size_t>(i)];
        // For modes at or below kFilledRects in the enum order, y and height count up from the
        // view's bottom. Example: left 10, bottom 110, x 5, y 20, width 30, height 10 gives 15,
        // 90, 45, 80, ordered to 15, 80, 45, 90.
        if (objectMode <= kFilledRects) {
            r = ordered(CRect(size.left + x, size.bottom - y, size.left + x + w, size.bottom - y - h));
        } else {
            // Other modes take width and height as the far corner, measured from the view's
            // top-left with y downward, so a line runs from (x, y) to (w, h) and is not reordered.
            r = CRect(size.left + x, size.top + y, size.left + w, size.top + h);
        }
    }
}

bool ZMPolyObjectView::isObjDirty() {
    // With no objects held nothing is compared; the count source is not read here.
    if (count <= 0) {
        return false;
    }
    for (int s = 0; s < kSourceCount; ++s) {
        if (objectSources[s] == nullptr) {
            continue;
        }
        for (int i = 0; i < count; ++i) {
            // Sources are compared after the same truncation as the copies, so 3.2 becoming 3.7 is
            // no change.
            if (truncated(readSource(objectSources[s] + i)) != copies[s][static_cast<std::size_t>(i)]) {
                return true;
            }
        }
    }
    return false;
}

void ZMPolyObjectView::deinit() {
    for (std::vector<int>& copy : copies) {
        copy = {};
    }
    objectRects = {};
    count = 0;
}

// ---- Idle and size.

void ZMPolyObjectView::update(CDrawContext* context) {
    ZMControl::update(context);
    if (!isVisible() || !isObjDirty()) {
        return;
    }
    // Only the bitmap path copies here, because composite never runs saveLocal. A grouped view is
    // re-blended at every composite anyway, so needsBlit is only set for a view on its own.
    if (destination != nullptr) {
        saveLocal();
        if (blitGroup == nullptr) {
            needsBlit = true;
        }
    }
    setDirty(true);
}

void ZMPolyObjectView::setViewSize(const CRect& rect, bool invalidate) {
    ZMControl::setViewSize(rect, invalidate);
    // The new width and height are written back to the owner's floats when they are set.
    if (widthOutput != nullptr) {
        *widthOutput = static_cast<float>(rect.width());
    }
    if (heightOutput != nullptr) {
        *heightOutput = static_cast<float>(rect.height());
    }
}

// ---- Drawing.

void ZMPolyObjectView::draw(CDrawContext* context) {
    // draw covers the whole view and leaves the dirty flag; drawRect draws only the area asked for
    // and clears it.
    MydrawRect(context, size);
}

void ZMPolyObjectView::drawRect(CDrawContext* context, const CRect& updateRect) {
    MydrawRect(context, updateRect);
    setDirty(false);
}

void ZMPolyObjectView::MydrawRect(CDrawContext* context, const CRect& area) {
    if (context == nullptr || !isVisible() || objectCountSource == nullptr || count == 0) {
        return;
    }
    // With a destination bitmap the sources are not copied again here; update took the copies when
    // they changed.
    if (destination != nullptr) {
        composite(context, area);
        return;
    }
    if (drawBackground) {
        if (background != nullptr) {
            background->draw(context, size, CPoint(0, 0));
        } else {
            context->setFillColor(kWhiteCColor);
            context->drawRect(size, kDrawFilled);
        }
    }
    // Copies are refreshed at every direct draw, so the rectangles follow the sources even without
    // update.
    saveLocal();
    drawObjects(context, area);
}

void ZMPolyObjectView::drawObjects(CDrawContext* context, const CRect& area) {
    // Colours take the low byte of the red, green and blue copies and are always opaque; the alpha
    // copy doubles as the line width for lines and ellipses.
    const auto colour = [this](int i) {
        const auto at = [this, i](Source s) { return lowByte(copies[s][static_cast<std::size_t>(i)]); };
        return CColor{at(kRed), at(kGreen), at(kBlue), 255};
    };
    const auto rect = [this](int i) { return objectRects[static_cast<std::size_t>(i)]; };
    const auto width = [this](int i) { return static_cast<CCoord>(copies[kAlpha][static_cast<std::size_t>(i)]); };
    // Sprites have their own routine; an unknown mode draws nothing.
    switch (objectMode) {
    case kSprites:
        drawSprites(context, area);
        return;
    case kFilledRects:
        for (int i = 0; i < count; ++i) {
            context->setFillColor(colour(i));
            context->drawRect(rect(i), kDrawFilled);
        }
        return;
    case kLines:
    case kDashedLines:
    case kArcs:
    case kDashedArcs:
    case kFilledArcs:
        break;
    default:
        return;
    }
    // Lines and ellipses leave the context's pen as they found it.
    const CCoord oldWidth = context->getLineWidth();
    const CLineStyle oldStyle = context->getLineStyle();
    const bool widthSet = objectSources[kAlpha] != nullptr;
    // Solid lines all share object 0's width, and only when an alpha source is set; dashed lines
    // set each object's width inside the loop.
    if (objectMode == kLines && widthSet) {
        context->setLineWidth(width(0));
    }
    if (objectMode == kDashedLines || objectMode == kDashedArcs) {
        context->setLineStyle(kLineOnOffDash);
    }
    for (int i = 0; i < count; ++i) {
        const CColor c = colour(i);
        const CRect r = rect(i);
        context->setFrameColor(c);
        if (objectMode == kLines || objectMode == kDashedLines) {
            if (objectMode == kDashedLines) {
                context->setLineWidth(width(i));
            }
            context->drawLine(CPoint(r.left, r.top), CPoint(r.right, r.bottom));
            continue;
        }
        // The fill colour only shows for kFilledArcs; each ellipse takes its own width.
        context->setLineWidth(width(i));
        context->setFillColor(c);
        // Equal angles: the whole ellipse between the two corners.
        context->drawArc(ordered(r), 90.f, 90.f, objectMode == kFilledArcs ? kDrawFilledAndStroked : kDrawStroked);
    }
    context->setLineWidth(oldWidth);
    context->setLineStyle(oldStyle);
}

void ZMPolyObjectView::drawSprites(CDrawContext* context, const CRect& area) {
    if (sprite == nullptr) {
        return;
    }
    const auto source = [this](int i) {
        return CPoint(copies[kSourceX][static_cast<std::size_t>(i)], copies[kSourceY][static_cast<std::size_t>(i)]);
    };
    for (int i = 0; i < count; ++i) {
        const CRect& r = objectRects[static_cast<std::size_t>(i)];
        // With a per-object alpha the sprite part is blended at that strength. The transparent
        // path draws every object even outside the area; the other two paths skip objects that do
        // not meet it.
        if (alphaFromSource && objectSources[kAlpha] != nullptr) {
            if (meets(r, area)) {
                sprite->drawAlphaBlend(context, r, source(i), lowByte(copies[kAlpha][static_cast<std::size_t>(i)]));
            }
        } else if (getTransparency()) {
            sprite->drawTransparent(context, r, source(i));
        } else if (meets(r, area)) {
            sprite->draw(context, r, source(i));
        }
    }
}

void ZMPolyObjectView::composite(CDrawContext* context, const CRect& area) {
    // The stamp is the frame's draw count (0 without a frame). The first member to composite in a
    // new draw clears the shared bitmap and restarts the tally. Each member then blends its
    // objects in, and the member that brings the tally to memberCount copies the whole bitmap out.
    if (blitGroup != nullptr) {
        ZMPolyBlitGroup& group = *blitGroup;
        const std::int32_t stamp = frame != nullptr ? frame->drawCount : 0;
        if (stamp != group.stamp) {
            group.drawnCount = 0;
            if (unsigned char* memory = destination->memory()) {
                std::memset(memory, 0, static_cast<std::size_t>(destinationPixels()) * 4);
            }
            group.stamp = stamp;
        }
        DrawSuperBlit();
        if (++group.drawnCount == group.memberCount) {
            destination->drawInView(context, size, size, false, kCopyOver);
        }
        return;
    }
    // A view on its own blends again only when update or setupSuperBlit asked for it, and copies
    // out just the area.
    if (needsBlit) {
        needsBlit = false;
        DrawSuperBlit();
    }
    destination->drawInView(context, size, area, false, kCopyOver);
}

// ---- Compositing.

void ZMPolyObjectView::DrawSuperBlit() {
    if (destination == nullptr) {
        return;
    }
    // The sprite's pixels are converted on first need, after loading the bitmap if necessary.
    if (spritePixels == nullptr && sprite != nullptr) {
        if (!sprite->isLoaded()) {
            sprite->loadFromResource(sprite->getResourceDescription());
        }
        initUseBmpData();
    }
    const CCoord viewW = size.width(), viewH = size.height();
    const CCoord rowWidth = destination->getWidth();
    // A bitmap whose size no longer matches the view (row width rounded as at creation) is left
    // untouched, and nothing is blended.
    if (rowWidth != roundedWidth(viewW) || destination->getHeight() != viewH) {
        return;
    }
    unsigned char* memory = destination->memory();
    if (memory == nullptr) {
        return;
    }
    // Grouped views do not clear here, because composite cleared the shared bitmap once for this
    // draw.
    if (blitGroup == nullptr) {
        std::memset(memory, 0, static_cast<std::size_t>(rowWidth * viewH) * 4);
    }
    // Without converted sprite pixels the bitmap stays cleared.
    if (spritePixels == nullptr) {
        return;
    }
    const CCoord spriteW = spritePixelsWidth, spriteH = spritePixelsHeight;
    const bool alphaPerObject = alphaFromSource && objectSources[kAlpha] != nullptr;
    const auto* sprite8 = reinterpret_cast<const unsigned char*>(spritePixels);
    for (int i = 0; i < count; ++i) {
        const auto at = [this, i](Source s) { return static_cast<CCoord>(copies[s][static_cast<std::size_t>(i)]); };
        const CCoord x = at(kX), y = at(kY), w = at(kWidth), h = at(kHeight), sx = at(kSourceX), sy = at(kSourceY);
        // A negative sprite offset hides the object.
        if (sx < 0 || sy < 0) {
            continue;
        }
        // Columns and rows cut at the left or top skip the sprite's columns
        // and rows they would have shown.
        const CCoord c0 = std::max<CCoord>(x, 0), c1 = std::min({x + w, viewW, x + spriteW - sx});
        const CCoord r0 = std::max<CCoord>(y, 0), r1 = std::min({y + h, viewH, y + spriteH - sy});
        // Example: x −5 and source x 2 give c0 0 and a first sprite column of 2 + 0 + 5 = 7. c1 is
        // the least of the object's right edge, the view's width and where the sprite runs out. An
        // empty range skips the object.
        if (c0 >= c1 || r0 >= r1) {
            continue;
        }
        // Without a per-object alpha, every sprite pixel is blended at full strength 255.
        const std::uint32_t strength = alphaPerObject ? lowByte(copies[kAlpha][static_cast<std::size_t>(i)]) : 255u;
        for (CCoord r = r0; r < r1; ++r) {
            // Byte 0 of each pixel is alpha after initUseBmpData's reordering, so s[0] below is
            // the sprite's alpha.
            const unsigned char* s = sprite8 + ((sy + r - y) * spriteW + sx + c0 - x) * 4;
            unsigned char* d = memory + (r * rowWidth + c0) * 4;
            for (CCoord c = c0; c < c1; ++c, s += 4, d += 4) {
                // Bytes 0 and 2, and 1 and 3, side by side in 16-bit lanes:
                // d x keep + s x strength stays below 65536 in each, as the
                // sprite's colour bytes are at most its alpha. A clear
                // sprite pixel leaves the destination.
                std::uint32_t dw, sw;
                std::memcpy(&dw, d, 4);
                std::memcpy(&sw, s, 4);
                const std::uint32_t keep = 255u - s[0];
                // Example: a destination byte of 200 and a sprite colour byte of 128 at sprite
                // alpha 128 and strength 255 give keep 127; 200 × 127 + 128 × 255 = 58040, and
                // shifting right by 8 gives 226.
                const std::uint32_t even =
                    (((dw & 0x00FF00FFu) * keep + (sw & 0x00FF00FFu) * strength) >> 8) & 0x00FF00FFu;
                const std::uint32_t odd =
                    (((dw >> 8) & 0x00FF00FFu) * keep + ((sw >> 8) & 0x00FF00FFu) * strength) & 0xFF00FF00u;
                const std::uint32_t out = keep == 255u ? dw : (even | odd);
                std::memcpy(d, &out, 4);
            }
        }
    }
}

void ZMPolyObjectView::setupSuperBlit(ZMBitmap* given, bool drop) {
    if (sprite == nullptr) {
        return;
    }
    // A group's first caller, or its owner calling again, becomes the owner with one member. Each
    // other member drops its own bitmap, takes a reference to the owner's and counts itself in.
    if (blitGroup != nullptr) {
        ZMPolyBlitGroup& group = *blitGroup;
        if (group.owner != nullptr && group.owner != this) {
            ZMBitmap* shared = group.owner->destination;
            releaseDestination();
            if (shared != nullptr) {
                shared->remember();
            }
            destination = shared;
            destinationShared = true;
            ++group.memberCount;
        } else {
            group.owner = this;
            group.stamp = -1;
            group.memberCount = 1;
        }
    }
    // An unshared bitmap is dropped so that it is rebuilt below at the current size; a shared one
    // is kept.
    if (!destinationShared) {
        releaseDestination();
    }
    // After a drop the view has no destination, so drawing goes back to the direct path.
    if (drop) {
        releaseDestination();
        return;
    }
    // A given bitmap is used as it is, with a reference taken, and it counts as shared.
    if (given != nullptr) {
        releaseDestination();
        given->remember();
        destination = given;
        destinationShared = true;
        needsBlit = true;
    } else if (destination == nullptr) {
        destination = new ZMBitmap();
        destination->setSize(frame, static_cast<int>(roundedWidth(size.width())), static_cast<int>(size.height()),
                             false);
        destinationShared = false;
        needsBlit = true;
    }
    // The sprite pixels are converted now when the sprite is loaded, or else at the first blend.
    if (sprite->isLoaded()) {
        initUseBmpData();
    }
}

void ZMPolyObjectView::clearDestination() {
    releaseDestination();
}

void ZMPolyObjectView::releaseDestination() {
    if (destination != nullptr) {
        // forget is called on shared and own bitmaps alike.
        destination->forget();
    }
    destination = nullptr;
    destinationShared = false;
}

void ZMPolyObjectView::initUseBmpData() {
    freeSpritePixels();
    if (sprite == nullptr || !sprite->isLoaded()) {
        return;
    }
    const CCoord w = sprite->getWidth(), h = sprite->getHeight();
    if (w < 1 || h < 1) {
        return;
    }
    const auto bytes = static_cast<std::size_t>(w * h * 4);
    // aligned_alloc needs a size that is a multiple of the alignment, so the size is rounded up to
    // 16 bytes; only the pixel bytes are cleared.
    void* words = std::aligned_alloc(16, (bytes + 15) / 16 * 16);
    if (words == nullptr) {
        return;
    }
    std::memset(words, 0, bytes);
    // If the copy fails, the buffer is freed and the view has no converted pixels, so
    // DrawSuperBlit only clears.
    if (!sprite->CopyRawData(words)) {
        std::free(words);
        return;
    }
    // R, G, B, A becomes A, R, G, B; colour bytes are kept to the alpha,
    // as premultiplied pixels have them (the blend relies on it).
    auto* p = static_cast<unsigned char*>(words);
    // Bytes are written from last to first, so each one is read before it is overwritten. Example:
    // R 200, G 50, B 10, A 100 becomes A 100, R 100, G 50, B 10.
    for (std::size_t i = 0; i < bytes; i += 4) {
        const unsigned char a = p[i + 3];
        p[i + 3] = std::min(p[i + 2], a);
        p[i + 2] = std::min(p[i + 1], a);
        p[i + 1] = std::min(p[i], a);
        p[i] = a;
    }
    spritePixels = static_cast<std::uint32_t*>(words);
    spritePixelsWidth = w;
    spritePixelsHeight = h;
}

void ZMPolyObjectView::freeSpritePixels() {
    std::free(spritePixels);
    spritePixels = nullptr;
    spritePixelsWidth = 0;
    spritePixelsHeight = 0;
}

// ---- Pixel routines.

std::int64_t ZMPolyObjectView::destinationPixels() {
    // 0 stands for a missing bitmap or missing memory; the pixel routines check it first.
    if (destination == nullptr || destination->memory() == nullptr) {
        return 0;
    }
    return destination->getWidth() * destination->getHeight();
}

void ZMPolyObjectView::setPixel(int x, int y, CColor c) {
    // Points outside the bitmap are ignored.
    if (destinationPixels() == 0 || x < 0 || y < 0 || x >= destination->getWidth() || y >= destination->getHeight()) {
        return;
    }
    unsigned char* p = destination->memory() + (static_cast<CCoord>(y) * destination->getWidth() + x) * 4;
    // Here bytes 0 to 2 hold colour and byte 3 alpha. The colour goes in at full weight over the
    // kept share of the old pixel, as a premultiplied colour would.
    const unsigned keep = 255u - c.alpha;
    const unsigned channel[3] = {c.red, c.green, c.blue};
    for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<unsigned char>((p[k] * keep + channel[k] * 255u) >> 8);
    }
    p[3] = static_cast<unsigned char>((c.alpha * 255u + p[3] * keep) >> 8);
}

void ZMPolyObjectView::preMultDestination() {
    const std::int64_t n = destinationPixels();
    unsigned char* p = n > 0 ? destination->memory() : nullptr;
    for (std::int64_t i = 0; i < n; ++i, p += 4) {
        // Each colour byte is scaled by the pixel's alpha over 256 (200 at alpha 128 gives 100);
        // fully clear pixels are skipped.
        if (p[3] != 0) {
            for (int k = 0; k < 3; ++k) {
                p[k] = static_cast<unsigned char>((p[k] * p[3]) >> 8);
            }
        }
    }
}

void ZMPolyObjectView::BlitFun() {
    // At least 1000 pixels are needed so that the fixed range written below stays inside the
    // bitmap.
    if (destinationPixels() < 1000) {
        return;
    }
    unsigned char* p = destination->memory();
    for (int i = 100; i < 1000; ++i) {
        const unsigned char pattern[4] = {0, 99, 244, 149};
        std::memcpy(p + i * 4, pattern, 4);
    }
    preMultDestination();
}

namespace {

// The colour's channels divided by its alpha (kept to 8 bits), when that
// is not 0.
void unPremultiply(CColor& c) {
    // Example: red 64 at alpha 128 becomes 64 × 255 / 128 = 127.
    if (c.alpha == 0) {
        return;
    }
    for (std::uint8_t* channel : {&c.red, &c.green, &c.blue}) {
        *channel = static_cast<std::uint8_t>(*channel * 255u / c.alpha);
    }
}

}  // namespace

void ZMPolyObjectView::mixColor(CColor& a, CColor& b) {
    // Both colours are unpremultiplied in place, so b changes too.
    unPremultiply(a);
    unPremultiply(b);
    // b is laid over a. The mixed alpha is a's alpha times b's kept share, plus b's alpha squared,
    // over 256. Each channel is mixed the same way and then premultiplied by that alpha.
    const unsigned keep = 255u - b.alpha;
    const unsigned mixedAlpha = (a.alpha * keep + b.alpha * b.alpha) >> 8;
    std::uint8_t* into[3] = {&a.red, &a.green, &a.blue};
    const unsigned over[3] = {b.red, b.green, b.blue};
    for (int k = 0; k < 3; ++k) {
        *into[k] = static_cast<std::uint8_t>((((*into[k] * keep + over[k] * b.alpha) >> 8) * mixedAlpha) >> 8);
    }
    a.alpha = static_cast<std::uint8_t>(mixedAlpha);
}

void ZMPolyObjectView::setNewAlpha(CColor& c, unsigned char alpha) {
    // A clear colour only takes the new alpha. Otherwise its channels are unpremultiplied, then
    // scaled by the new alpha over 256.
    if (c.alpha != 0) {
        unPremultiply(c);
        for (std::uint8_t* channel : {&c.red, &c.green, &c.blue}) {
            *channel = static_cast<std::uint8_t>((*channel * alpha) >> 8);
        }
    }
    c.alpha = alpha;
}

// ---- Mouse.

int ZMPolyObjectView::mouseToObjectIndex(CPoint& where) {
    if (objectCountSource == nullptr) {
        return -1;
    }
    // The count source may have grown since the copies were taken: only
    // objects below both counts exist.
    const float limit = readSource(objectCountSource);
    // floor is the view's bottom; y and height count upward from it, as for filled rectangles.
    const CCoord floor = size.top + size.height();
    for (int i = 0; i < count && static_cast<float>(i) < limit; ++i) {
        const auto at = [this, i](Source s) { return static_cast<CCoord>(copies[s][static_cast<std::size_t>(i)]); };
        const CCoord x = size.left + at(kX), w = at(kWidth);
        // The span includes both ends; a negative width matches nothing.
        if (where.x < x || where.x > x + w) {
            continue;
        }
        const CCoord a = floor - at(kY) - at(kHeight), b = floor - at(kY);
        // min and max let a negative height hit as well. The first object in index order that
        // contains the point wins.
        if (where.y >= std::min(a, b) && where.y <= std::max(a, b)) {
            return i;
        }
    }
    return -1;
}

void ZMPolyObjectView::tellListener() {
    if (listener != nullptr) {
        listener->valueChanged(this);
    }
}

CMouseEventResult ZMPolyObjectView::onMouseDown(CPoint& where, const long& buttons) {
    if (!size.pointInsideWithEdges(where) || !isVisible() || objectCountSource == nullptr || !pickingEnabled) {
        return kMouseEventNotHandled;
    }
    const int hit = mouseToObjectIndex(where);
    // The point is kept even on a miss, as the base for the move deltas.
    lastMouse = where;
    if (hit < 0) {
        return kMouseEventNotHandled;
    }
    selectedObject = hit;
    // The mouseReport slots are: pressed, right button, object index, then the x and y moves since
    // the last event.
    mouseReport[0] = 1.f;
    mouseReport[1] = (buttons & kRButton) != 0 ? 1.f : 0.f;
    mouseReport[2] = static_cast<float>(hit);
    mouseReport[3] = 0.f;
    mouseReport[4] = 0.f;
    tellListener();
    return kMouseEventHandled;
}

CMouseEventResult ZMPolyObjectView::onMouseMoved(CPoint& where, const long& buttons) {
    (void)buttons;
    // With picking off, every move is handled and reported; with picking on, only after a press
    // has selected an object.
    if (selectedObject < 0 && pickingEnabled) {
        return kMouseEventNotHandled;
    }
    mouseReport[3] = static_cast<float>(where.x - lastMouse.x);
    mouseReport[4] = static_cast<float>(where.y - lastMouse.y);
    lastMouse = where;
    tellListener();
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMPolyObjectView::onMouseUp(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    if (selectedObject < 0 && pickingEnabled) {
        return kMouseEventNotHandled;
    }
    // The release clears the selection and reports all zeros.
    selectedObject = -1;
    std::fill(std::begin(mouseReport), std::end(mouseReport), 0.f);
    tellListener();
    return kMouseEventHandled;
}
