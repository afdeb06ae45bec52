// Bitmaps as cairo image surfaces: finding and decoding picture files, and
// drawing the part of a picture that lies inside it.
#include "Platform/VSTGUI/CBitmap.h"
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <stb_image.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace VSTGUI {

// Owns the cairo surfaces of a loaded picture and destroys both when it goes.
struct BitmapPixels {
    cairo_surface_t* image = nullptr;
    // The picture with the pixels of keyColour cleared, made on first use.
    cairo_surface_t* keyed = nullptr;
    // The colour the keyed copy was made for; a different transparentColor makes drawPart rebuild
    // the copy.
    CColor keyColour;

    ~BitmapPixels() {
        if (keyed != nullptr) {
            cairo_surface_destroy(keyed);
        }
        if (image != nullptr) {
            cairo_surface_destroy(image);
        }
    }
};

namespace {

// A function-local static, so the list exists from its first use, whatever the order in which
// statics start up.
std::vector<std::string>& resourceFolders() {
    static std::vector<std::string> folders;
    return folders;
}

// Counts drawPart calls that asked for pixels outside the picture; it rises only in builds without
// NDEBUG.
std::atomic<long> overruns{0};

// When set, it is called with each picture path just before the file is opened.
CBitmap::ReadObserver readObserver = nullptr;

// A JPEG's Huffman tables each list at most 256 codes: the decoder keeps the
// code lengths of one table in 257 bytes and writes past them for a table
// that claims more. Walks the marker segments as the decoder does (skipping
// stray bytes between them, and the entropy-coded data after each scan) and
// answers false for such a table; anything else is left to the decoder.
// Files that are not JPEG pass; like every marker, the start-of-image one
// may follow fill bytes (0xFF).
bool jpegTablesFit(const unsigned char* data, std::size_t size) {
    std::size_t at = 0;
    // Fill bytes may come before the start-of-image marker. Example: FF FF D8 leaves at at 2, on
    // the D8.
    while (at < size && data[at] == 0xFF) {
        ++at;
    }
    // at still 0 means the first byte is not 0xFF, so the data is not JPEG.
    if (at == 0 || at >= size || data[at] != 0xD8) {
        return true;
    }
    ++at;
    // A marker needs four bytes here: 0xFF, its code and a two-byte length.
    while (at + 4 <= size) {
        if (data[at] != 0xFF) {
            ++at;  // the decoder skips bytes until the next marker
            continue;
        }
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {
            ++at;  // fill byte
            continue;
        }
        if (marker == 0xD9) {
            return true;
        }
        // TEM and the eight restart markers have no length field and take only two bytes.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The big-endian length counts its own two bytes but not the marker's.
        const std::size_t length = (static_cast<std::size_t>(data[at + 2]) << 8) | data[at + 3];
        if (length < 2) {
            return true;
        }
        if (marker == 0xC4) {
            // Read as the decoder reads it: tables follow one another while
            // the segment length lasts, bytes past the file reading as 0.
            const auto byteAt = [&](std::size_t i) -> std::size_t { return i < size ? data[i] : 0; };
            // Each table is one class byte, 16 count bytes and then as many code values as the
            // counts add up to. Example: length 31 leaves 29; counts adding up to 12 take 17 + 12
            // = 29, and the loop stops.
            long left = static_cast<long>(length) - 2;
            std::size_t table = at + 4;
            while (left > 0) {
                std::size_t codes = 0;
                for (std::size_t i = 1; i <= 16; ++i) {
                    codes += byteAt(table + i);
                }
                if (codes > 256) {
                    return false;
                }
                left -= static_cast<long>(17 + codes);
                table += 17 + codes;
            }
        }
        // Moves past the marker's two bytes and the segment it measures.
        at = at + 2 + length;
        // After a scan header, the coded data is skipped up to the next real marker, so the walk
        // resumes at a marker boundary.
        if (marker == 0xDA) {
            // Entropy-coded data: a 0xFF is followed by 0 (a stuffed byte) or
            // a restart marker until the next real marker.
            while (at + 1 < size
                   && !(data[at] == 0xFF && data[at + 1] != 0 && !(data[at + 1] >= 0xD0 && data[at + 1] <= 0xD7))) {
                ++at;
            }
        }
    }
    return true;
}

// A PNG whose first image-data chunk (IDAT) is empty makes the decoder copy
// its zero bytes into a buffer it has not made yet (a null pointer). Walks
// the chunks as the decoder does (length, type, data, checksum) and answers
// false for such a file; anything else, and files that are not PNG, pass.
bool pngFirstDataFits(const unsigned char* data, std::size_t size) {
    static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0) {
        return true;
    }
    std::size_t at = sizeof kSignature;
    // Each chunk starts with eight bytes: a four-byte big-endian length and a four-byte type.
    while (at + 8 <= size) {
        const std::size_t length = (static_cast<std::size_t>(data[at]) << 24)
                                   | (static_cast<std::size_t>(data[at + 1]) << 16)
                                   | (static_cast<std::size_t>(data[at + 2]) << 8) | data[at + 3];
        const unsigned char* type = data + at + 4;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            return length != 0;
        }
        // A chunk claiming more bytes than remain stops the walk; at + 8 <= size keeps the
        // subtraction from wrapping.
        if (std::memcmp(type, "IEND", 4) == 0 || length > size - at - 8) {
            return true;
        }
        // 12 is the length, type and checksum fields. Example: IHDR with length 13 moves at from 8
        // to 33.
        at += 12 + length;
    }
    return true;
}

bool sizeAccepted(long w, long h) {
    // Sides from 1 to kMaxSide, and the picture at four bytes a pixel within kMaxBytes; sides
    // below 1 fail before any cast to size_t.
    return w >= 1 && h >= 1 && w <= CBitmap::kMaxSide && h <= CBitmap::kMaxSide
           && static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4 <= CBitmap::kMaxBytes;
}

bool isFile(const std::string& path) {
    struct stat st {};
    // Directories and other non-regular entries count as missing.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A cairo picture of rows of R, G, B, A bytes (not premultiplied); null when
// cairo cannot make it. hasAlpha tells whether any pixel is not opaque.
cairo_surface_t* surfaceFromRGBA(const unsigned char* rgba, int w, int h, bool& hasAlpha) {
    // Cairo's ARGB32 holds premultiplied pixels, one 32-bit word each with alpha in the high byte.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    // The surface is flushed before its memory is written directly and marked dirty afterwards, as
    // cairo needs for direct access.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    hasAlpha = false;
    for (int y = 0; y < h; ++y) {
        const unsigned char* in = rgba + static_cast<std::size_t>(y) * static_cast<std::size_t>(w) * 4;
        unsigned char* out = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(stride);
        for (int x = 0; x < w; ++x) {
            const unsigned a = in[4 * x + 3];
            // Premultiplied and rounded to nearest. Example: a 128, r 255 gives (32640 + 127) /
            // 255 = 128.
            const unsigned r = (in[4 * x] * a + 127) / 255, g = (in[4 * x + 1] * a + 127) / 255,
                           b = (in[4 * x + 2] * a + 127) / 255;
            hasAlpha = hasAlpha || a != 255;
            writeWord(out + 4 * x, (a << 24) | (r << 16) | (g << 8) | b);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

// The BitmapPixels takes over the surface and destroys it in its destructor.
std::unique_ptr<BitmapPixels> wrap(cairo_surface_t* s) {
    auto p = std::make_unique<BitmapPixels>();
    p->image = s;
    return p;
}

// The picture with every opaque pixel of the colour cleared.
cairo_surface_t* keyedCopy(cairo_surface_t* image, const CColor& key) {
    const int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_surface_flush(image);
    cairo_surface_flush(s);
    const unsigned char* in = cairo_image_surface_get_data(image);
    unsigned char* out = cairo_image_surface_get_data(s);
    const int inStride = cairo_image_surface_get_stride(image), outStride = cairo_image_surface_get_stride(s);
    // Only opaque pixels can match, since the key word has alpha 255; for them the premultiplied
    // colour equals the plain one.
    const std::uint32_t keyWord =
        0xFF000000u | (std::uint32_t{key.red} << 16) | (std::uint32_t{key.green} << 8) | key.blue;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t px = readWord(in + static_cast<std::size_t>(y) * inStride + 4 * x);
            // Matching pixels become 0, fully transparent; all others are copied unchanged.
            writeWord(out + static_cast<std::size_t>(y) * outStride + 4 * x, px == keyWord ? 0 : px);
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}

}  // namespace

// late 0 loads at once; any other value leaves the load to checkInitialization, forceLoad,
// loadIfLate (late 1 only) or the first draw.
CBitmap::CBitmap(const CResourceDescription& description, int late) : description(description), late(late) {
    registerKitCleanup();
    if (late == 0) {
        loadFromResource(description);
    }
}

CBitmap::CBitmap(const unsigned char* rgba, CCoord width, CCoord height) : description(0L) {
    registerKitCleanup();
    // Null data or an unacceptable size leaves the bitmap unloaded, width and height still unset
    // by takePixels.
    if (rgba == nullptr || !sizeAccepted(static_cast<long>(width), static_cast<long>(height))) {
        return;
    }
    bool hasAlpha = false;
    if (cairo_surface_t* s = surfaceFromRGBA(rgba, static_cast<int>(width), static_cast<int>(height), hasAlpha)) {
        takePixels(wrap(s));
        // noAlpha is set only when every pixel is opaque.
        noAlpha = !hasAlpha;
    }
}

CBitmap::CBitmap(COffscreenContext& picture) : description(0L) {
    registerKitCleanup();
    // beginDrawing first, so that anything written into the context's shared memory reaches its
    // surface before it is copied.
    picture.beginDrawing();
    cairo_surface_t* src = picture.surface().image;
    cairo_surface_flush(src);
    const int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(s);
    // SOURCE copies the pixels as they are, alpha included, instead of blending them onto the new
    // surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, src, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    takePixels(wrap(s));
    // The copied pixels are not scanned, so the picture always counts as having alpha.
    noAlpha = false;
}

CBitmap::~CBitmap() = default;

void CBitmap::takePixels(std::unique_ptr<BitmapPixels> p) {
    pixels = std::move(p);
    // Width and height follow the surface, 0 when there is none.
    width = pixels ? cairo_image_surface_get_width(pixels->image) : 0;
    height = pixels ? cairo_image_surface_get_height(pixels->image) : 0;
}

bool CBitmap::isLoaded() const {
    return pixels != nullptr;
}

bool CBitmap::checkInitialization() {
    // Each call tries the load again while it has not succeeded.
    if (!isLoaded()) {
        loadFromResource(description);
    }
    return isLoaded();
}

void CBitmap::loadIfLate() {
    // Only bitmaps made with late 1 load here.
    if (!isLoaded() && late == 1) {
        loadFromResource(description);
    }
}

void CBitmap::forceLoad() {
    if (!isLoaded()) {
        loadFromResource(description);
    }
}

void CBitmap::setResourceFolders(const std::vector<std::string>& folders) {
    resourceFolders() = folders;
}

const std::vector<std::string>& CBitmap::getResourceFolders() {
    return resourceFolders();
}

std::string CBitmap::findResource(const CResourceDescription& d) {
    // A copy, so the environment folder is added for this search only; it comes last, after the
    // configured folders.
    std::vector<std::string> folders = resourceFolders();
    if (const char* env = std::getenv("STEPCAIRN_RESOURCES"); env != nullptr && *env != '\0') {
        folders.emplace_back(env);
    }
    std::vector<std::string> names;
    if (d.type == CResourceDescription::kStringType) {
        // A name with a slash could reach outside the folder, so it is refused, as is an empty
        // one.
        if (d.name.empty() || d.name.find('/') != std::string::npos) {
            return {};
        }
        names.push_back(d.name);
    } else {
        if (d.id < 0 || d.id > 99999) {
            return {};
        }
        char base[16];
        // Example: id 42 gives bmp00042, tried as .png, .bmp, then .jpg.
        std::snprintf(base, sizeof base, "bmp%05ld", d.id);
        // A PICT picture is a format this system cannot show: such a file
        // counts as missing.
        for (const char* ext : {"png", "bmp", "jpg"}) {
            names.push_back(std::string(base) + "." + ext);
        }
    }
    // Folders are the outer loop: an earlier folder wins over a better extension in a later one.
    for (const std::string& folder : folders) {
        for (const std::string& name : names) {
            const std::string path = folder + "/" + name;
            if (isFile(path)) {
                return path;
            }
        }
    }
    return {};
}

void CBitmap::setReadObserver(ReadObserver observer) {
    readObserver = observer;
}

bool CBitmap::loadFromResource(const CResourceDescription& d) {
    const std::string path = findResource(d);
    if (path.empty()) {
        // A failed load keeps whatever picture the bitmap already had.
        return isLoaded();
    }
    if (readObserver != nullptr) {
        readObserver(path);
    }
    // Opened at the end, so tellg gives the file size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        return isLoaded();
    }
    const std::streamoff size = in.tellg();
    // A picture file is never larger than the pixels it may hold.
    if (size <= 0 || static_cast<std::size_t>(size) > kMaxBytes) {
        return isLoaded();
    }
    // The whole file is read into memory and decoded from there.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return isLoaded();
    }
    return loadFromMemory(bytes.data(), bytes.size());
}

bool CBitmap::loadFromMemory(const unsigned char* data, std::size_t size) {
    // stb_image takes the length as an int, hence the INT_MAX limit.
    if (data == nullptr || size == 0 || size > static_cast<std::size_t>(INT_MAX)) {
        return false;
    }
    const int len = static_cast<int>(size);
    int w = 0, h = 0, channels = 0;
    // The guards and the header size are checked before anything is decoded, so a refused size
    // never costs a decode.
    if (!jpegTablesFit(data, size) || !pngFirstDataFits(data, size)
        || stbi_info_from_memory(data, len, &w, &h, &channels) == 0 || !sizeAccepted(w, h)) {
        return false;
    }
    int dw = 0, dh = 0;
    // Four channels are asked for, so every format comes back as R, G, B, A bytes.
    unsigned char* rgba = stbi_load_from_memory(data, len, &dw, &dh, &channels, 4);
    if (rgba == nullptr) {
        return false;
    }
    bool hasAlpha = false;
    // A decode whose size differs from the header's is refused.
    cairo_surface_t* s = dw == w && dh == h ? surfaceFromRGBA(rgba, w, h, hasAlpha) : nullptr;
    // The decoder's buffer is freed once cairo has its own copy.
    stbi_image_free(rgba);
    if (s == nullptr) {
        return false;
    }
    takePixels(wrap(s));
    noAlpha = !hasAlpha;
    return true;
}

void CBitmap::setTransparentColor(const CColor& colour) {
    // The keyed copy is not touched here; drawPart rebuilds it when it sees the colour change.
    transparentColor = colour;
}

long CBitmap::overrunCount() {
    return overruns.load();
}

void CBitmap::resetOverrunCount() {
    overruns.store(0);
}

void CBitmap::draw(CDrawContext* context, const CRect& dest, const CPoint& offset) {
    drawPart(context, dest, offset, 1.0, false);
}

void CBitmap::drawTransparent(CDrawContext* context, const CRect& dest, const CPoint& offset) {
    drawPart(context, dest, offset, 1.0, true);
}

void CBitmap::drawAlphaBlend(CDrawContext* context, const CRect& dest, const CPoint& offset, unsigned char alpha) {
    // 255 gives 1.0, a plain paint; 0 paints nothing.
    drawPart(context, dest, offset, alpha / 255.0, false);
}

namespace {

// Saves cr's state and clips it to the context's clip and the target rect
// (the caller restores).
void saveClippedTo(cairo_t* cr, const CRect& clip, const CRect& target) {
    cairo_save(cr);
    // Clips already on cr are dropped, so the area is exactly clip and target intersected.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, static_cast<double>(clip.left), static_cast<double>(clip.top),
                    static_cast<double>(clip.width()), static_cast<double>(clip.height()));
    cairo_clip(cr);
    cairo_rectangle(cr, static_cast<double>(target.left), static_cast<double>(target.top),
                    static_cast<double>(target.width()), static_cast<double>(target.height()));
    cairo_clip(cr);
}

}  // namespace

void CBitmap::drawPart(CDrawContext* context, const CRect& dest, const CPoint& offset, double alpha, bool keyed) {
    // Pixels written into the bitmap's memory, or into a shown context, reach the surface before
    // it is drawn.
    takeOwnMemory();
    if (context == nullptr || dest.isEmpty()) {
        return;
    }
    if (!isLoaded() && !loadFromResource(description)) {
        return;
    }
    // The part of the picture asked for: offset is its top-left, dest gives its size. Example:
    // picture 100x50, offset (80,10), dest 40x20 gives (80,10,120,30), cut to (80,10,100,30),
    // which counts one overrun.
    const CRect wanted(offset.x, offset.y, offset.x + dest.width(), offset.y + dest.height());
    CRect part = wanted;
    part.bound(CRect(0, 0, width, height));
    if (part != wanted) {
#ifndef NDEBUG
        overruns.fetch_add(1);
#endif
    }
    if (part.isEmpty()) {
        return;
    }
    // Where the picture's origin and the drawn part land on the context.
    const CPoint ctxOffset = context->getOffset();
    // Where the picture's (0,0) lands on the device. Example: dest.left 200, dest.top 100, context
    // offset (5,5): origin (125,95), target (205,105,225,125).
    const CCoord originX = dest.left - offset.x + ctxOffset.x, originY = dest.top - offset.y + ctxOffset.y;
    CRect target = part;
    target.offset(originX, originY);
    if (!target.rectOverlap(context->getClipRect())) {
        return;
    }

    cairo_surface_t* source = pixels->image;
    if (keyed) {
        // The keyed copy is made on first transparent draw and rebuilt when the key colour
        // changed.
        if (pixels->keyed == nullptr || pixels->keyColour != transparentColor) {
            if (pixels->keyed != nullptr) {
                cairo_surface_destroy(pixels->keyed);
            }
            pixels->keyed = keyedCopy(pixels->image, transparentColor);
            pixels->keyColour = transparentColor;
        }
        source = pixels->keyed;
    }

    context->beginDrawing();
    cairo_t* cr = context->surface().cr;
    saveClippedTo(cr, context->getClipRect(), target);
    cairo_set_source_surface(cr, source, static_cast<double>(originX), static_cast<double>(originY));
    // Nearest filtering copies pixels without blending neighbours.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    if (alpha >= 1.0) {
        cairo_paint(cr);
    } else {
        cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
    // endDrawing pairs with the beginDrawing above, so a context that shares memory gets the new
    // pixels written back.
    context->endDrawing();
}

void CBitmap::drawTiled(CDrawContext* context, const CRect& dest, const CPoint& origin) {
    takeOwnMemory();
    if (context == nullptr || dest.isEmpty()) {
        return;
    }
    if (!isLoaded() && !loadFromResource(description)) {
        return;
    }
    // Tiling a zero-sized picture would have nothing to repeat.
    if (width <= 0 || height <= 0) {
        return;
    }
    const CPoint ctxOffset = context->getOffset();
    CRect target = dest;
    target.offset(ctxOffset.x, ctxOffset.y);
    if (!target.rectOverlap(context->getClipRect())) {
        return;
    }
    context->beginDrawing();
    cairo_t* cr = context->surface().cr;
    saveClippedTo(cr, context->getClipRect(), target);
    cairo_set_source_surface(cr, pixels->image, static_cast<double>(origin.x + ctxOffset.x),
                             static_cast<double>(origin.y + ctxOffset.y));
    // REPEAT tiles the picture in every direction from origin; the clip to dest limits where it
    // shows.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_REPEAT);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_restore(cr);
    context->endDrawing();
}

// Writes width x height pixels as R, G, B, A bytes, rows packed with no padding, values still
// premultiplied as the surface holds them.
bool CBitmap::CopyRawData(void* destination) {
    takeOwnMemory();
    if (!isLoaded() || destination == nullptr) {
        return false;
    }
    cairo_surface_flush(pixels->image);
    const unsigned char* data = cairo_image_surface_get_data(pixels->image);
    const int stride = cairo_image_surface_get_stride(pixels->image);
    auto* out = static_cast<unsigned char*>(destination);
    for (CCoord y = 0; y < height; ++y) {
        for (CCoord x = 0; x < width; ++x) {
            const std::uint32_t w = readWord(data + y * stride + 4 * x);
            unsigned char* p = out + (y * width + x) * 4;
            p[0] = (w >> 16) & 0xFF;
            p[1] = (w >> 8) & 0xFF;
            p[2] = w & 0xFF;
            p[3] = w >> 24;
        }
    }
    return true;
}

// ---- Bitmaps with pixel memory of their own.

CBitmap::CBitmap(const CPoint& size) : description(0L) {
    // These bitmaps keep a byte array of their own (A, R, G, B per pixel) that takeOwnMemory
    // copies into the surface before each use.
    registerKitCleanup();
    const CCoord w = size.x, h = size.y;
    if (!sizeAccepted(static_cast<long>(w), static_cast<long>(h))) {
        return;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(w), static_cast<int>(h));
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return;
    }
    takePixels(wrap(s));
    noAlpha = false;
    // Zeroed memory is fully transparent, matching the new surface.
    ownMemory.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
}

void CBitmap::takeOwnMemory() {
    // A shown offscreen context takes the place of the bitmap's own memory.
    if (shownOffscreen != nullptr) {
        takeShownOffscreen();
        return;
    }
    if (ownMemory.empty() || !pixels) {
        return;
    }
    cairo_surface_t* image = pixels->image;
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    // The whole picture is copied every time, so the memory always wins over anything drawn on the
    // surface.
    for (CCoord y = 0; y < height; ++y) {
        const unsigned char* in = ownMemory.data() + static_cast<std::size_t>(y * width * 4);
        unsigned char* row = data + y * stride;
        for (CCoord x = 0; x < width; ++x) {
            const unsigned char* p = in + x * 4;
            const std::uint32_t a = p[0];
            // Colours are limited to alpha to keep the premultiplied rule. Example: A 100, R 200
            // stores R as 100.
            const std::uint32_t r = std::min<std::uint32_t>(p[1], a), g = std::min<std::uint32_t>(p[2], a),
                                b = std::min<std::uint32_t>(p[3], a);
            writeWord(row + x * 4, (a << 24) | (r << 16) | (g << 8) | b);
        }
    }
    cairo_surface_mark_dirty(image);
    // The keyed copy no longer matches the new pixels; dropping it makes the next transparent draw
    // rebuild it.
    if (pixels->keyed != nullptr) {
        cairo_surface_destroy(pixels->keyed);
        pixels->keyed = nullptr;
    }
}

// ---- Bitmaps that show an offscreen context.

void CBitmap::showOffscreen(COffscreenContext* context) {
    shownOffscreen = context;
    // Releasing the memory means takeOwnMemory never overwrites the shown context's pixels.
    ownMemory.clear();
    ownMemory.shrink_to_fit();
    // Null unloads the bitmap, with width and height 0.
    if (context == nullptr) {
        pixels.reset();
        width = 0;
        height = 0;
        return;
    }
    // The picture is the context's own image (one more reference to it).
    takePixels(wrap(cairo_surface_reference(context->surface().image)));
    // The shown image is not scanned, so the picture counts as having alpha.
    noAlpha = false;
}

void CBitmap::takeShownOffscreen() {
    // The context takes what was written into its memory before it draws.
    shownOffscreen->beginDrawing();
    // The import may have changed the pixels, so the keyed copy is dropped and rebuilt when next
    // needed.
    if (pixels && pixels->keyed != nullptr) {
        cairo_surface_destroy(pixels->keyed);
        pixels->keyed = nullptr;
    }
}

}  // namespace VSTGUI
