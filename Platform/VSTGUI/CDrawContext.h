#pragma once
// The kit's drawing surface: colours, lines, rectangles, ellipses and arcs
// in integer coordinates, a clip rect and an offset added to everything
// drawn. Fills cover whole pixels; strokes of odd width are centred on the
// middle of pixels so that a one-pixel line covers exactly one row or
// column. Drawn with cairo on an image (see Platform/VSTGUI/Cairo/).
#include "Platform/VSTGUI/CBaseObject.h"
#include "Platform/VSTGUI/CFontDesc.h"
#include "Platform/VSTGUI/CGraphicsPath.h"
#include "Platform/VSTGUI/VSTGUIGeometry.h"

#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;
struct DrawSurface;

enum CDrawStyle { kDrawStroked = 0, kDrawFilled, kDrawFilledAndStroked };
enum CLineStyle { kLineSolid = 0, kLineOnOffDash };
// How COffscreenContext::copyFrom puts its image onto a context: replacing
// what is there, alpha included, or over it, blended by the image's
// premultiplied alpha (what lies beneath shows where the image is clear).
enum CCopyMode { kCopyOpaque = 0, kCopyOver };

class CDrawContext : public CBaseObject {
public:
    // [main] A context drawing on its own image of width x height pixels,
    // cleared to transparent. A size below 1 is taken as 1 (a measuring
    // context needs no window).
    CDrawContext(CFrame* frame, CCoord width, CCoord height);
    ~CDrawContext() override;

    // [main]
    CFrame* getFrame() const { return frame; }
    CCoord getWidth() const { return width; }
    CCoord getHeight() const { return height; }

    // [main] Colours of strokes, fills and text.
    void setFrameColor(const CColor& colour) { frameColor = colour; }
    const CColor& getFrameColor() const { return frameColor; }
    void setFillColor(const CColor& colour) { fillColor = colour; }
    const CColor& getFillColor() const { return fillColor; }
    void setFontColor(const CColor& colour) { fontColor = colour; }
    const CColor& getFontColor() const { return fontColor; }

    // [main] Stroke width in pixels (at least 1) and style; the dash lengths
    // of kLineOnOffDash in pixels (default 1 on, 1 off).
    void setLineWidth(CCoord w) { lineWidth = w < 1 ? 1 : w; }
    CCoord getLineWidth() const { return lineWidth; }
    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setDashLengths(const std::vector<double>& lengths) { dashLengths = lengths; }

    // [main] Everything drawn is moved by the offset.
    void setOffset(const CPoint& p) { offset = p; }
    const CPoint& getOffset() const { return offset; }
    // [main] The clip rect, in the context's own coordinates (no offset);
    // always inside the image.
    void setClipRect(const CRect& clip);
    const CRect& getClipRect() const { return clipRect; }
    void resetClipRect() { setClipRect(CRect(0, 0, width, height)); }
    // [main] True when nothing of rect (before the offset) lies inside the
    // clip: drawing there changes no pixel and is skipped.
    bool outsideClip(CRect rect) const {
        rect.offset(offset.x, offset.y);
        return !rect.rectOverlap(clipRect);
    }

    // [main] Lines with the frame colour, line width and style.
    void moveTo(const CPoint& p) { penPosition = p; }
    void lineTo(const CPoint& p);
    void drawLine(const CPoint& from, const CPoint& to);
    // [main] A rect filled (whole pixels) and/or stroked inside its edges.
    void drawRect(const CRect& rect, CDrawStyle style = kDrawStroked);
    // [main] The ellipse inscribed in rect.
    void drawEllipse(const CRect& rect, CDrawStyle style = kDrawStroked);
    // [main] The arc of the ellipse inscribed in rect from startAngle to
    // endAngle, in degrees clockwise from the 3 o'clock direction; filled as a
    // pie slice. Equal angles give the whole ellipse.
    void drawArc(const CRect& rect, float startAngle, float endAngle, CDrawStyle style = kDrawStroked);
    // [main] A new path (the caller forgets it) around r with corners of the
    // radius: it starts at (left + radius, top), runs along the top edge,
    // down the right side, back along the bottom edge and up the left side.
    // The bottom corners are quadratic curves (control point at the corner,
    // ends the radius away from it); the top corners too when roundFirstEdge
    // is set, square otherwise. The path is not closed.
    CGraphicsPath* roundedRect(const CRect& r, double radius, bool roundFirstEdge);
    // [main] Fills (fill colour) and/or strokes (frame colour, line width and
    // style) a path, moved by the offset.
    void drawGraphicsPath(const CGraphicsPath* path, CDrawStyle style = kDrawStroked);
    // [main] Clears rect (within the clip) to fully transparent.
    void clearRect(const CRect& rect);

    // [main] The font of strings: a copy of the description, with size and
    // style replaced when given (0 and -1 keep the description's).
    void setFont(const CFontDesc* font, CCoord size = 0, int style = -1);
    const CFontDesc& getFont() const { return font; }
    // [main] Extra pixels after every character of a string.
    void setFontSpace(float spacing) {
        if (spacing != fontSpace) {
            fontSpace = spacing;
        }
    }
    float getFontSpace() const { return fontSpace; }
    // [main] Draws a string (UTF-8) in the font colour, clipped to rect,
    // aligned horizontally in it. Vertically the capitals are centred in the
    // rect; with the frame's text-baseline flag the baseline lies at the
    // rect's top plus the font size instead (and the clip reaches at least 4
    // pixels below it).
    void drawString(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText);
    void drawStringUTF8(const char* text, const CRect& rect, CHoriTxtAlign align = kCenterText) {
        drawString(text, rect, align);
    }
    // [main] The advance of a string in whole pixels, letter spacing included.
    CCoord getStringWidth(const char* text);
    CCoord getStringWidthUTF8(const char* text) { return getStringWidth(text); }

    // [main] The drawing surface, for the drawing code of the kit.
    DrawSurface& surface() { return *surfaceData; }
    // [main] Called by the kit's drawing code before and after anything
    // touches the pixels; an offscreen context keeps its memory in step here.
    virtual void beginDrawing() {}
    virtual void endDrawing() {}

protected:
    CFrame* frame;
    CCoord width;
    CCoord height;
    std::unique_ptr<DrawSurface> surfaceData;
    CColor frameColor = kBlackCColor;
    CColor fillColor = kWhiteCColor;
    CColor fontColor = kBlackCColor;
    CCoord lineWidth = 1;
    CLineStyle lineStyle = kLineSolid;
    std::vector<double> dashLengths{1.0, 1.0};
    CFontDesc font{"", 12, kNormalFace};
    float fontSpace = 0.f;
    CPoint offset;
    CPoint penPosition;
    CRect clipRect;

    friend class COffscreenContext;
};

// A context on an image that can be copied onto another context and whose
// pixel memory can be read and written: rows of width x 4 bytes, top row
// first, premultiplied alpha; with alphaLast false each pixel is A, R, G, B in
// memory, with it true R, G, B, A.
class COffscreenContext : public CDrawContext {
public:
    // [main] The image starts filled with the background colour.
    COffscreenContext(CFrame* frame, CCoord width, CCoord height, const CColor& background = kBlackCColor,
                      bool alphaLast = false);
    ~COffscreenContext() override;

    // [main] The pixel memory, up to date with everything drawn so far. Bytes
    // written into it are taken before the next drawing or copy.
    unsigned char* getMemory();
    bool isAlphaLast() const { return alphaLast; }

    // [main] Copies the image onto dest, opaquely (its alpha replaces what is
    // there) or over what is there (mode): the point srcOffset of the image
    // lands on destination's top-left corner; clipped to destination and
    // dest's clip. Any flipPosition but -1 mirrors the copy vertically about
    // it: image row v lands on row flipPosition - destination.top +
    // srcOffset.y - v - 1, so flipPosition = destination.top +
    // destination.bottom mirrors the copy in place, and a part of a bigger
    // rect R copied with R's top + bottom and the part's offset in R lands
    // where it lands in a copy of the whole of R.
    void copyFrom(CDrawContext* dest, CRect destination, CPoint srcOffset = CPoint(0, 0), CCoord flipPosition = -1,
                  CCopyMode mode = kCopyOpaque);

    // [main] The premultiplied colour of one pixel; transparent outside.
    CColor getPixel(CCoord x, CCoord y);

    void beginDrawing() override;
    void endDrawing() override;

private:
    void importMemory();
    void exportMemory();

    bool alphaLast;
    std::vector<unsigned char> memory;
    bool memoryShared = false;
};

}  // namespace VSTGUI
