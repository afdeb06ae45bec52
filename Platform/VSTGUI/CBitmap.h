#pragma once
// A picture the kit draws: decoded from a PNG, BMP or JPEG file found by
// resource number or name, or made from pixels or an offscreen picture.
// A bitmap may be created without reading its file and load it on first use
// (late flag 1 or 2). Pictures are checked before they are decoded: a bad
// header, a short decode, more than 16384 pixels a side or more than 256 MiB
// of pixels leave the bitmap unloaded.
#include "Platform/VSTGUI/CBaseObject.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CDrawContext;
class COffscreenContext;
struct BitmapPixels;

// Where a bitmap's picture comes from: a resource number (the file
// "bmp%05d" with the extension png, bmp, jpg or pict, tried in that order)
// or a file name with its extension.
struct CResourceDescription {
    enum Type { kIntegerType, kStringType };
    // [any]
    CResourceDescription(long id) : type(kIntegerType), id(id) {}
    CResourceDescription(const char* name) : type(kStringType), name(name != nullptr ? name : "") {}

    Type type;
    long id = 0;
    std::string name;
};

class CBitmap : public CBaseObject {
public:
    // Pictures larger than this are refused.
    static constexpr long kMaxSide = 16384;
    static constexpr std::size_t kMaxBytes = std::size_t{256} << 20;

    // [main] A bitmap of the description: with late 0 the picture is loaded
    // now; with 1 or 2 later (1 also by loadIfLate).
    explicit CBitmap(const CResourceDescription& description, int late = 0);
    // [main] A bitmap of width x height pixels given as rows of R, G, B, A
    // bytes (not premultiplied); a null buffer or a size out of range leaves
    // it unloaded.
    CBitmap(const unsigned char* rgba, CCoord width, CCoord height);
    // [main] A copy of an offscreen context's picture.
    explicit CBitmap(COffscreenContext& picture);
    // [main] A bitmap of size.x x size.y pixels with pixel memory of its own
    // (see getMemory), zeroed: fully transparent. A size out of range
    // leaves it unloaded, without memory.
    explicit CBitmap(const CPoint& size);
    ~CBitmap() override;

    // [main] True when the bitmap holds a picture.
    bool isLoaded() const;
    // [main] Loads the picture when it is not loaded; answers isLoaded().
    bool checkInitialization();
    // [main] Loads an unloaded bitmap whose late flag is 1.
    void loadIfLate();
    // [main] Loads an unloaded bitmap whatever its late flag.
    void forceLoad();
    // [main] Looks the picture up in the resource folders and decodes it;
    // true when the bitmap holds a picture afterwards.
    bool loadFromResource(const CResourceDescription& description);
    // [any] Decodes a picture held in memory; false, and unloaded, when it is
    // damaged, too large or of another format.
    bool loadFromMemory(const unsigned char* data, std::size_t size);

    // [main]
    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }
    int getLateFlag() const { return late; }
    const CResourceDescription& getResourceDescription() const { return description; }

    // [main] The colour that drawTransparent leaves out (white by default),
    // and whether the picture is taken to have no alpha channel (set until a
    // picture with transparent pixels is loaded).
    void setTransparentColor(const CColor& colour);
    const CColor& getTransparentColor() const { return transparentColor; }
    void setNoAlpha(bool state) { noAlpha = state; }
    bool getNoAlpha() const { return noAlpha; }

    // [main] Draws the part of the picture that starts at offset into dest
    // (dest's size), blended over what is there at full strength. An
    // unloaded bitmap is loaded first and draws nothing when that fails. A
    // source rect past the picture's edges draws only the overlap.
    void draw(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0));
    // [main] The same, leaving out the pixels of the transparent colour.
    void drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0));
    // [main] The same, blended with alpha / 255 of its strength.
    void drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset = CPoint(0, 0),
                        unsigned char alpha = 128);

    // [main] Fills dest with copies of the whole picture side by side and
    // one below the other, the first one's top-left at origin (the copies
    // at dest's edges cut), blended at full strength: what drawing it at
    // every step from origin would give, in one paint.
    void drawTiled(CDrawContext* context, const CRect& dest, const CPoint& origin);

    // [main] Writes the picture as width x height pixels of R, G, B, A bytes,
    // premultiplied, rows of width x 4 bytes, into a buffer of that size;
    // false, and nothing written, when the bitmap holds no picture.
    bool CopyRawData(void* destination);

    // [main] The folders the program looks pictures up in, searched in order
    // before the folder named by $STEPCAIRN_RESOURCES.
    static void setResourceFolders(const std::vector<std::string>& folders);
    static const std::vector<std::string>& getResourceFolders();
    // [main] The path of the description's file, or empty when none exists.
    static std::string findResource(const CResourceDescription& description);

    // [main] Called with the path of every picture file a bitmap goes on to
    // read, before it is decoded (tests count the reads); null for none.
    using ReadObserver = void (*)(const std::string& path);
    static void setReadObserver(ReadObserver observer);

    // [any] Draws whose source rect reached past a picture's edges, counted
    // in builds with assertions (0 otherwise).
    static long overrunCount();
    static void resetOverrunCount();

    // [main] The decoded picture, for the kit's drawing code.
    BitmapPixels* pixelData() const { return pixels.get(); }

    // [main] The pixel memory of a bitmap made with a size: rows of width x 4
    // bytes, top row first, each pixel A, R, G, B, premultiplied (colour
    // bytes above alpha are cut to it). Bytes written into it are taken at
    // the bitmap's next draw or copy. Null for every other bitmap.
    unsigned char* getMemory() { return ownMemory.empty() ? nullptr : ownMemory.data(); }

protected:
    // ---- Bitmaps that show an offscreen context.
    // [main] For a subclass that keeps its pixels in an offscreen context of
    // its own (see COffscreenContext::getMemory): from now on the bitmap
    // answers the context's size, and its draws and copies show the
    // context's image, with what was written into the context's memory.
    // Null: no picture, size 0 x 0. The context stays the subclass's: it
    // calls this with null (or another context) before deleting the one
    // shown. A bitmap made with a size gives up its own memory.
    void showOffscreen(COffscreenContext* context);

private:
    void drawPart(CDrawContext* context, const CRect& dest, const CPoint& offset, double alpha, bool keyed);
    void takePixels(std::unique_ptr<BitmapPixels> p);
    // Brings the picture up to date with the own pixel memory, or with the
    // memory of the offscreen context shown, if any.
    void takeOwnMemory();
    void takeShownOffscreen();

    CResourceDescription description;
    int late = 0;
    CCoord width = 0;
    CCoord height = 0;
    CColor transparentColor = kWhiteCColor;
    bool noAlpha = true;
    std::unique_ptr<BitmapPixels> pixels;
    std::vector<unsigned char> ownMemory;
    COffscreenContext* shownOffscreen = nullptr;
};

}  // namespace VSTGUI
