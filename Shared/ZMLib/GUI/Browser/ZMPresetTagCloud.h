#pragma once
// The preset browser's tag cloud: every tag of the storage as a word whose
// size grows with the number of presets carrying it. A click toggles a tag
// of the filter (tags combine with AND: the result list shows the presets
// carrying every selected tag, and the cloud then shows only the tags found
// among them, weighted by how often they occur there). After a click every
// tag moves from its old place to its new one over 19 idle ticks; the tag
// under the pointer flickers with the frame's millisecond clock.
//
// Two layouts place the tags: the list layout (the heaviest tag in the
// middle, rows of ever smaller tags above and below it, then spread into the
// free margins) and the spiral (rectangular rings around the heaviest tag).
// Tags are measured and drawn with five bitmap class fonts, or with the
// control's vector font at five text heights.
//
// The cloud reaches the result list and the look-and-feel variant through
// the browser state that holds it (the browser view derives from it); either
// pointer may be null, and without a result list the storage's result stays
// as it is.
//
// Threads: the main thread. spThis and g_presetStorage are process-wide, so
// two clouds never lay out or filter at the same time.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"
#include "Shared/ZMLib/PresetDatabase/ZMPresetStorage.h"

#include <cstdint>
#include <vector>

struct ZMPresetBrowserState;

class ZMPresetTagCloud : public ZMControl {
public:
    // One tag to lay out and draw.
    struct ZMTagInfoToDraw {
        std::int32_t infoIndex = 0;  // into tags
        std::int64_t count = 0;      // preset count, or occurrences among the filtered presets
        std::int32_t sizeClass = 0;  // 0 smallest to 4 largest, set by a layout
    };
    using DrawIterator = std::vector<ZMTagInfoToDraw>::iterator;

    static constexpr int kClasses = 5;
    static constexpr int kAnimationTicks = 19;
    static constexpr float kAnimationStep = 0.05263158f;  // 1 / 19
    static constexpr int kShownName = 12;                 // longer names are cut to 11 and "."
    static constexpr int kPixelsPerCharacter = 15;        // width of a text no font measures

    // [main] Bitmap fonts, layout mode 0, nothing selected, no tags yet
    // (the owner calls initalSetup and applyFilter). Neither storage nor
    // browser is owned; either may be null.
    ZMPresetTagCloud(const CRect& size, CControlListener* listener, int tag, ZMFrame* frame, ZMPresetStorage* storage,
                     ZMPresetBrowserState* browser);
    ~ZMPresetTagCloud() override;

    // [main] The five class fonts (smallest first, not owned); relayouts in
    // layout modes 0 and 1.
    void setCloudPicFont(ZMPictureFont* f0, ZMPictureFont* f1, ZMPictureFont* f2, ZMPictureFont* f3, ZMPictureFont* f4);
    // [main] Switches to the vector font: the control's font, its size s0 and
    // colour, text heights s0 to s4; relayouts in layout modes 0 and 1.
    void setFont_Col_Sizes(const CFontDesc* vectorFont, CColor colour, int s0, int s1, int s2, int s3, int s4);
    // [main] One display record per storage tag: its name (longer than 12
    // characters: 11 and "."; shorter than 2: its preset count) and count.
    void initalSetup();
    // [main] Filters the result list by the selected tags (a selected tag
    // without presets is deselected) and rebuilds the draw list.
    void applyFilter();
    // [main] Relayouts in layout modes 0 and 1.
    void updateCloud();

    // [main] The list layout: sorts the draw list and places every record.
    void setupListView();
    // [main] Fills row with the records from current on that fit within
    // limit, each width stored as its tag's rect.right; answers the width
    // left. After a stop current rests on the last record taken.
    int collectTags(std::vector<ZMTagInfoToDraw>& row, DrawIterator& current, DrawIterator end, int limit,
                    ZMPictureFont* font);
    // [main] Spreads the visible records outward into free margins wider
    // than 5 pixels.
    void tryToExpand();
    // [main] The spiral layout: sorts the draw list and places the records
    // in rings around the heaviest. A ring that places nothing ends it; the
    // records left collapse to the centre point.
    void setupTextSpiral();
    // [main] Larger count first.
    static bool MyDataSortPredicate(const ZMTagInfoToDraw& a, const ZMTagInfoToDraw& b);
    // [main] Names of spThis's tags in bytewise order, a prefix first.
    static bool MyDataSortalpha(const ZMTagInfoToDraw& a, const ZMTagInfoToDraw& b);

    // [main] Nothing.
    void updateTags() {}
    void setupFolderView() {}
    virtual void doSetup() {}

    // [main]
    void draw(CDrawContext* context) override;
    // [main] A double click switches the layout mode; a click on a drawn
    // tag toggles it and starts the move animation.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Handled.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    // [main] Handled while visible, mouse-enabled and a button is down.
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    // [main] The idle tick: the animation counter and the hovered tag, whose
    // flicker phase is the tens digit of the frame's clock (stamped once per
    // tick from the run loop, so tests and snapshots can set it).
    void update(CDrawContext* context) override;

    // [main] The storage tag entry a record stands for; null when gone.
    ZMTagEntry* entryOf(const ZMTagInfo& info) const;
    // [main] Class heights h0 .. h4 (class fonts' cells, or the text sizes).
    int classHeight(int sizeClass) const;
    // [main] False while bitmap fonts are used and a class font is missing:
    // the layouts then change nothing.
    bool canLayout() const;

    ZMPresetStorage* storage;
    ZMPresetBrowserState* browser;
    ZMPictureFont* classFonts[kClasses] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    ZMPictureFont* selectedFontLarge = nullptr;  // a selected class-4 tag
    ZMPictureFont* selectedFont = nullptr;       // a selected tag of classes 0 to 3
    std::int32_t textSizes[kClasses] = {0, 0, 0, 0, 0};
    CBitmap* capLeftLarge = nullptr;  // end caps of a selected class-4 tag (not owned)
    CBitmap* capRightLarge = nullptr;
    CBitmap* capLeft = nullptr;  // end caps of a selected tag of classes 0 to 3
    CBitmap* capRight = nullptr;
    std::vector<ZMTagInfo> tags;
    std::vector<ZMTagInfoToDraw> drawList;
    float scrollPosition = 0.f;  // bound to the browser's scroll bar; not read here
    std::vector<std::int32_t> selectedTags;
    std::int32_t selectedTagCount = 0;
    std::int32_t animationCounter = 0;
    std::int32_t layoutMode = 0;  // 0 or 1: relayout after changes; others: none
    std::int32_t hoverTag = -1;
    std::int32_t hoverPhase = 0;  // 0 to 9
    bool useBitmapFonts = true;

private:
    bool isSelected(const ZMTagInfoToDraw& record) const;
    void sortDrawList();
    // The width of a record's name in a font (15 a character without one).
    int listWidth(const ZMTagInfoToDraw& record, const ZMPictureFont* font) const;
    // The tag record a draw record stands for (its index checked by the caller).
    ZMTagInfo& infoOf(const ZMTagInfoToDraw& record) { return tags[static_cast<std::size_t>(record.infoIndex)]; }
    void collapse(ZMTagInfoToDraw& record);
    void relayoutIfAutomatic();
    // Cuts a tag's rectangle to the view; false when draw shows nothing of
    // it: an empty rectangle, or one whose top or left edge lies at 0 or
    // less.
    bool cutToView(CRect& r) const;
    // The tag a click or the hover takes: the first visible one in tags order
    // whose drawn rectangle holds the point, edges included; null when none.
    // Tags the layout collapsed to the centre point are never drawn, so they
    // are never taken.
    const ZMTagInfo* tagAt(const CPoint& where) const;
    void drawSelected(CDrawContext* context, const ZMTagInfoToDraw& record, const ZMTagInfo& info, const CRect& r);
};

// The cloud whose draw list is being sorted; read by MyDataSortalpha.
extern ZMPresetTagCloud* spThis;
