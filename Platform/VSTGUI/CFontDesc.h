#pragma once
// A font: a family name, a size in pixels and a style. The names the
// product uses map to fonts every machine with the project's packages has:
// "NettoOffc" is DejaVu Sans Condensed (a narrow face like the one the
// product's labels are laid out for), "CourierNew" Liberation Mono, "ArialMT"
// Liberation Sans; the kit's normal and system fonts and any other name are
// DejaVu Sans. Text is drawn with grey anti-aliasing, unhinted outlines and
// whole-pixel advances, so a drawing is the same on every machine.
#include "Platform/VSTGUI/CBaseObject.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <string>

namespace VSTGUI {

enum CTxtFace { kNormalFace = 0, kBoldFace = 1 << 0, kItalicFace = 1 << 1, kUnderlineFace = 1 << 2 };
enum CHoriTxtAlign { kLeftText = 0, kCenterText, kRightText };

class CFontDesc : public CBaseObject {
public:
    // [main]
    CFontDesc(const char* name = "", CCoord size = 12, int style = kNormalFace);

    const std::string& getName() const { return name; }
    CCoord getSize() const { return size; }
    int getStyle() const { return style; }
    void setName(const char* n) { name = n != nullptr ? n : ""; }
    void setSize(CCoord s) { size = s < 1 ? 1 : s; }
    void setStyle(int s) { style = s; }

    // [main] The family the name maps to ("DejaVu Sans", ...).
    std::string getFamily() const;
    // [main] The PostScript name of the font file drawn with
    // ("DejaVuSans-Bold", ...), empty when no font is installed.
    std::string getPostScriptName() const;
    // [main] The name of the font file drawn with, without folder and
    // extension ("LiberationMono-Regular", ...), empty when none is installed.
    std::string getFaceName() const;
    // [main] Metrics at the font's size, in pixels.
    double getAscent() const;
    double getDescent() const;
    double getCapHeight() const;

private:
    std::string name;
    CCoord size;
    int style;
};

// [main] The kit's normal and system fonts: DejaVu Sans 12 and 11.
CFontDesc* kNormalFont();
CFontDesc* kSystemFont();

}  // namespace VSTGUI
