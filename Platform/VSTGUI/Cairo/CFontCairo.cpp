// Fonts through fontconfig and FreeType, and the strings of draw contexts.
#include "Platform/VSTGUI/CDrawContext.h"
#include "Platform/VSTGUI/CFontDesc.h"
#include "Platform/VSTGUI/CFrame.h"
#include "Platform/VSTGUI/Cairo/CairoSurface.h"

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>
#include <vector>

namespace VSTGUI {

namespace {

// A cached lookup result; copies share the same face pointer, and in this code only
// releaseFontCache destroys that face, while scaledFont just borrows it.
struct ResolvedFont {
    cairo_font_face_t* face = nullptr;  // null when no font file was found
    std::string postScriptName;
    std::string faceName;  // the font file's name without folder and extension
};

// Keyed by family, bold and italic; a lookup that found no font file is stored too, with a null
// face, so fontconfig is not asked again for that key.
struct FontCache {
    std::map<std::tuple<std::string, bool, bool>, ResolvedFont> fonts;
};

// Made on first use and freed by the exit cleanup alone: a static object
// could be destroyed before that cleanup runs.
FontCache* cacheInstance = nullptr;

// Makes the cache lazily on first use; after releaseFontCache resets the pointer, the next call
// starts a fresh, empty cache.
FontCache& fontCache() {
    if (cacheInstance == nullptr) {
        cacheInstance = new FontCache;
    }
    return *cacheInstance;
}

// The font file fontconfig picks for the family and style. Cairo opens the
// file itself from a pattern that names only the file, so that no setting of
// the machine's font configuration reaches the drawing.
ResolvedFont resolve(const std::string& family, bool bold, bool italic) {
    FontCache& cache = fontCache();
    const auto key = std::make_tuple(family, bold, italic);
    // A hit returns a copy of the stored entry without touching fontconfig.
    if (auto it = cache.fonts.find(key); it != cache.fonts.end()) {
        return it->second;
    }
    registerKitCleanup();
    ResolvedFont resolved;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    // Configuration substitution and then default substitution fill in the values that FcFontMatch
    // needs; without them matching can miss the machine's aliases and defaults.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    // When the match has no file, the face stays null and both names stay empty, and that empty
    // result is what gets cached.
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        int index = 0;
        // The face index inside a font collection file; it stays 0 when the match has none.
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        FcChar8* ps = nullptr;
        if (FcPatternGetString(match, FC_POSTSCRIPT_NAME, 0, &ps) == FcResultMatch) {
            resolved.postScriptName = reinterpret_cast<const char*>(ps);
        }
        // The face name is the file name without folder or last extension, e.g.
        // "/usr/share/fonts/DejaVuSans-Bold.ttf" gives "DejaVuSans-Bold"; with dot > 0 a name such
        // as ".fontfile" keeps its leading dot.
        const std::string path = reinterpret_cast<const char*>(file);
        const size_t slash = path.rfind('/');
        std::string stem = slash == std::string::npos ? path : path.substr(slash + 1);
        if (const size_t dot = stem.rfind('.'); dot != std::string::npos && dot > 0) {
            stem.resize(dot);
        }
        resolved.faceName = stem;
        FcPattern* fileOnly = FcPatternCreate();
        FcPatternAddString(fileOnly, FC_FILE, file);
        FcPatternAddInteger(fileOnly, FC_INDEX, index);
        resolved.face = cairo_ft_font_face_create_for_pattern(fileOnly);
        FcPatternDestroy(fileOnly);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    cache.fonts.emplace(key, resolved);
    return resolved;
}

// The fixed drawing settings of text.
cairo_font_options_t* textOptions() {
    // Gray antialiasing with unhinted outlines, but hinted metrics, so glyph advances and extents
    // come out rounded in device space.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_ON);
    return o;
}

// A scaled font of the description; the caller destroys it. Null without a font.
cairo_scaled_font_t* scaledFont(const CFontDesc& desc) {
    const ResolvedFont r =
        resolve(desc.getFamily(), (desc.getStyle() & kBoldFace) != 0, (desc.getStyle() & kItalicFace) != 0);
    if (r.face == nullptr) {
        return nullptr;
    }
    cairo_matrix_t fontMatrix, identity;
    const double size = static_cast<double>(desc.getSize());
    // Scaling the font matrix by the size makes one em equal the size in user units; the identity
    // CTM keeps the metrics unscaled by any device transform.
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&identity);
    cairo_font_options_t* options = textOptions();
    cairo_scaled_font_t* font = cairo_scaled_font_create(r.face, &fontMatrix, &identity, options);
    cairo_font_options_destroy(options);
    // Cairo returns an error object rather than null on failure, so the status must be checked,
    // and that object still has to be destroyed.
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(font);
        return nullptr;
    }
    return font;
}

// The glyphs of a string from x, y, each moved right by spacing times its
// index; the advance of the whole string, spacing included, in end.
std::vector<cairo_glyph_t> layout(cairo_scaled_font_t* font, const char* text, double x, double y, double spacing,
                                  double& end) {
    std::vector<cairo_glyph_t> glyphs;
    // End starts at x, so an empty string or a failed conversion reports zero width past the
    // start.
    end = x;
    if (text == nullptr || *text == '\0') {
        return glyphs;
    }
    cairo_glyph_t* raw = nullptr;
    int count = 0;
    // The length is in bytes of UTF-8 text, and cairo positions the glyphs from x, y itself.
    if (cairo_scaled_font_text_to_glyphs(font, x, y, text, static_cast<int>(std::strlen(text)), &raw, &count, nullptr,
                                         nullptr, nullptr)
        != CAIRO_STATUS_SUCCESS) {
        return glyphs;
    }
    glyphs.assign(raw, raw + count);
    cairo_glyph_free(raw);
    for (int i = 0; i < count; ++i) {
        // Glyph i moves by spacing times i, e.g. with spacing 2 the fourth glyph (i = 3) moves 6
        // to the right.
        glyphs[static_cast<size_t>(i)].x += spacing * i;
    }
    if (count > 0) {
        cairo_text_extents_t last;
        cairo_glyph_t g = glyphs.back();
        cairo_scaled_font_glyph_extents(font, &g, 1, &last);
        // End is the last glyph's x plus its advance plus one more spacing: three glyphs of
        // advance 7 from x 0 with spacing 2 put the last at 14 + 4 = 18, so end = 18 + 7 + 2 = 27.
        end = glyphs.back().x + last.x_advance + spacing;
    }
    return glyphs;
}

}  // namespace

// Destroys every cached face, then deletes the cache and clears the pointer, so a second call
// returns at once.
void releaseFontCache() {
    if (cacheInstance == nullptr) {
        return;
    }
    for (auto& entry : cacheInstance->fonts) {
        if (entry.second.face != nullptr) {
            cairo_font_face_destroy(entry.second.face);
        }
    }
    delete cacheInstance;
    cacheInstance = nullptr;
}

// A null name becomes empty, and a size under 1, such as 0.5, is raised to 1.
CFontDesc::CFontDesc(const char* name, CCoord size, int style)
    : name(name != nullptr ? name : ""),
      size(size < 1 ? 1 : size),
      style(style) {}

// Only three names map to special families; any other name, the empty one included, falls back to
// DejaVu Sans.
std::string CFontDesc::getFamily() const {
    if (name == "CourierNew") {
        return "Liberation Mono";
    }
    if (name == "ArialMT") {
        return "Liberation Sans";
    }
    if (name == "NettoOffc") {
        return "DejaVu Sans Condensed";
    }
    return "DejaVu Sans";
}

// Goes through the cache, so the first call for a family and style can run a full fontconfig
// match.
std::string CFontDesc::getPostScriptName() const {
    return resolve(getFamily(), (style & kBoldFace) != 0, (style & kItalicFace) != 0).postScriptName;
}

std::string CFontDesc::getFaceName() const {
    return resolve(getFamily(), (style & kBoldFace) != 0, (style & kItalicFace) != 0).faceName;
}

namespace {

struct FontMetrics {
    double ascent = 0, descent = 0, capHeight = 0;
};

// Builds and destroys a new scaled font on every call; all three values stay 0 when no font file
// was found.
FontMetrics metricsOf(const CFontDesc& desc) {
    FontMetrics m;
    cairo_scaled_font_t* font = scaledFont(desc);
    if (font == nullptr) {
        return m;
    }
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(font, &fe);
    m.ascent = fe.ascent;
    m.descent = fe.descent;
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(font, "H", &te);
    // Cairo's y axis points down, so the top of "H" has a negative y bearing; e.g. -8.6 gives a
    // cap height of 8.6.
    m.capHeight = -te.y_bearing;
    cairo_scaled_font_destroy(font);
    return m;
}

}  // namespace

// Each of these three getters builds its own scaled font through metricsOf.
double CFontDesc::getAscent() const {
    return metricsOf(*this).ascent;
}
double CFontDesc::getDescent() const {
    return metricsOf(*this).descent;
}
double CFontDesc::getCapHeight() const {
    return metricsOf(*this).capHeight;
}

// A function-local static made on the first call; the empty name resolves through getFamily to
// DejaVu Sans.
CFontDesc* kNormalFont() {
    static CFontDesc font("", 12, kNormalFace);
    return &font;
}

CFontDesc* kSystemFont() {
    static CFontDesc font("", 11, kNormalFace);
    return &font;
}

// A size of 0 or less keeps the descriptor's size, and a negative style keeps its style; a null
// descriptor leaves the current font unchanged.
void CDrawContext::setFont(const CFontDesc* desc, CCoord size, int style) {
    if (desc == nullptr) {
        return;
    }
    font.setName(desc->getName().c_str());
    font.setSize(size > 0 ? size : desc->getSize());
    font.setStyle(style >= 0 ? style : desc->getStyle());
}

// The width includes the trailing spacing and is rounded to the nearest whole unit; it is 0
// without a font.
CCoord CDrawContext::getStringWidth(const char* text) {
    cairo_scaled_font_t* sf = scaledFont(font);
    if (sf == nullptr) {
        return 0;
    }
    double end = 0;
    layout(sf, text, 0, 0, fontSpace, end);
    cairo_scaled_font_destroy(sf);
    return static_cast<CCoord>(std::lround(end));
}

void CDrawContext::drawString(const char* text, const CRect& rect, CHoriTxtAlign align) {
    if (text == nullptr || *text == '\0') {
        return;
    }
    CRect box = rect;
    box.offset(offset.x, offset.y);
    const bool fromBaseline = frame != nullptr && frame->getTextBaseline();
    if (fromBaseline) {
        // In baseline mode the box is at least size + 4 tall, e.g. top 10 with size 12 puts bottom
        // at 26 or lower.
        box.bottom = std::max(box.bottom, box.top + font.getSize() + 4);
    }
    // Checked before any font is made, so text outside the clip costs no font work.
    if (!box.rectOverlap(clipRect)) {
        return;  // the text is cut to its rect: nothing of it would show
    }
    cairo_scaled_font_t* sf = scaledFont(font);
    if (sf == nullptr) {
        return;
    }
    double baseline;
    if (fromBaseline) {
        // The baseline sits one font size below the top, e.g. 10 + 12 = 22.
        baseline = static_cast<double>(box.top + font.getSize());
    } else {
        cairo_text_extents_t te;
        cairo_scaled_font_text_extents(sf, "H", &te);
        // Centres the cap height: a box 20 tall with cap height 9 gives round(29 / 2) = 15,
        // leaving 6 above the "H" and 5 below it.
        baseline = static_cast<double>(box.top) + std::round((static_cast<double>(box.height()) - te.y_bearing) / 2.0);
    }
    double end = 0;
    // The first layout, at the origin, only measures the width; the glyphs are laid out again at
    // the aligned position below.
    layout(sf, text, 0, 0, fontSpace, end);
    const CCoord textWidth = static_cast<CCoord>(std::lround(end));
    CCoord x = box.left;
    if (align == kCenterText) {
        // E.g. a box 100 wide and text 30 wide starts 35 in from the left; text wider than its box
        // starts left of it and is cut by the clip.
        x = box.left + (box.width() - textWidth) / 2;
    } else if (align == kRightText) {
        x = box.right - textWidth;
    }
    std::vector<cairo_glyph_t> glyphs = layout(sf, text, static_cast<double>(x), baseline, fontSpace, end);

    beginDrawing();
    cairo_t* cr = surfaceData->cr;
    cairo_save(cr);
    // Resetting first drops any clip already on the cairo context, so only box within clipRect
    // applies; cairo_restore brings the old clip back.
    cairo_reset_clip(cr);
    // Clears any leftover path so the clip rectangle is not joined with it.
    cairo_new_path(cr);
    CRect clip = box;
    clip.bound(clipRect);
    cairo_rectangle(cr, static_cast<double>(clip.left), static_cast<double>(clip.top),
                    static_cast<double>(clip.width()), static_cast<double>(clip.height()));
    cairo_clip(cr);
    cairo_set_scaled_font(cr, sf);
    cairo_set_source_rgba(cr, fontColor.red / 255.0, fontColor.green / 255.0, fontColor.blue / 255.0,
                          fontColor.alpha / 255.0);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    if ((font.getStyle() & kUnderlineFace) != 0) {
        cairo_rectangle(cr, static_cast<double>(x), baseline + 1, static_cast<double>(textWidth), 1);
        cairo_fill(cr);
    }
    cairo_restore(cr);
    endDrawing();
    cairo_scaled_font_destroy(sf);
}

}  // namespace VSTGUI
