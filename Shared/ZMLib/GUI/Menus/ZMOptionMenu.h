#pragma once
// The framework's choice control: named entries, one of them current, shown
// as a list drawn inside the editor's frame by a proxy control shown
// modally. Entries may open submenus (option menus of their own, added to
// the frame beside the list). A file menu (style bit 3) fills itself from a
// folder, builds the path of the chosen file and steps through presets
// across a tree of sub-folders.
//
// Indices are raw (0-based, every entry counted) unless a function says
// otherwise; "-" and names starting with "-T" are separators that logical
// values skip.
#include "Shared/ZMLib/GUI/Controls/ZMScrollbar.h"
#include "Shared/ZMLib/GUI/Core/ZMDrawing.h"
#include "Shared/ZMLib/GUI/Core/ZMPictureFont.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class ZMOptionMenu;

// The style word of an option menu (bit numbers from 0).
enum ZMOptionMenuStyle : std::uint32_t {
    kZMMenuNoClosedDraw = 1u << 0,    // the closed control draws nothing
    kZMMenuShowCurrent = 1u << 1,     // the closed control shows the current entry
    kZMMenuFiles = 1u << 3,           // file menu: a folder path exists
    kZMMenuSelectFolder = 1u << 4,    // "Select Folder" first; picks reported at once
    kZMMenuFolders = 1u << 5,         // sub-folders as submenus of files
    kZMMenuPresetStepping = 1u << 6,  // wheel and step buttons step presets
    kZMMenuSavePreset = 1u << 7,      // "Save Preset" at position 1
    kZMMenuSeparator = 1u << 8,       // a title entry after the fixed entries
    kZMMenuRecentList = 1u << 9,      // each opening refills from a recent list
    kZMMenuOpenOnHover = 1u << 10,    // opens when the pointer rests on it
    kZMMenuLoadEntry = 1u << 11,      // the load entry at position 2
    kZMMenuNumbered = 1u << 13,       // rows "%d. %s"
    kZMMenuTextLeft = 1u << 14,       // closed text left-aligned
    kZMMenuIconLeft = 1u << 15,       // closed icon at the left
    kZMMenuHighlightFill = 1u << 16,  // closed fill colour is the highlight colour
    kZMMenuCountSubmenus = 1u << 19,  // values count across submenus
    kZMMenuTextFit = 1u << 20,        // closed text centred when it fits
    kZMMenuNoHoverFill = 1u << 21,    // hovered rows are not filled
    kZMMenuBrackets = 1u << 22,       // fixed entries in brackets
    kZMMenuStriped = 1u << 23,        // striped look with a heading
    kZMMenuSamples = 1u << 25,        // sample menu with four user folders
    kZMMenuCurrentColour = 1u << 26,  // current entry in currentTextColour
    kZMMenuReportSelf = 1u << 27,     // a submenu reports itself
    kZMMenuKeepMarked = 1u << 28,     // the last choice stays marked
    kZMMenuTextRight = 1u << 29,      // closed text right-aligned
    kZMMenuCompact = 1u << 30,        // compact list
    kZMMenuNoExtension = 1u << 31,    // names shown without extension
};

// Data an owner attaches to an entry.
class ZMOptionMenuUserEntry {
public:
    virtual ~ZMOptionMenuUserEntry() = default;
};

class ZMOptionMenuUserEntryLong : public ZMOptionMenuUserEntry {
public:
    explicit ZMOptionMenuUserEntryLong(int value) : value(value) {}
    int value;
};

// One entry; the submenu and the user data are owned by the entry's menu.
class ZMOptionMenuEntryInfo {
public:
    virtual ~ZMOptionMenuEntryInfo() = default;
    ZMOptionMenu* submenu = nullptr;
    ZMOptionMenuUserEntry* userEntry = nullptr;
    std::string name;
    bool isChecked = false;
    bool enabled = true;
    bool isTitle = false;
    bool inSecondaryFolder = false;
};

// Told when a menu's list opened and closed.
class ZMOptionMenuExtraCallBack {
public:
    virtual ~ZMOptionMenuExtraCallBack() = default;
    // [main]
    virtual void onMenuOpen(ZMOptionMenu* menu) = 0;
    virtual void onMenuClose(ZMOptionMenu* menu) { (void)menu; }
};

// The proxy that draws a menu's open list and routes the frame's events to
// the menu while it is the frame's modal control.
class ZMMenuHelper : public ZMControl {
public:
    // [main]
    explicit ZMMenuHelper(ZMOptionMenu* menu);
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void looseFocus() override;
    bool getPassMouseUp() const override { return passMouseUp; }
    // [main] The height all rows of the open list would need, in the scale of
    // the proxy's own height (the list): that height times the rows over the
    // visible rows, so the menu's scroll bar shows the visible share of the
    // rows; the list's height while every row is visible.
    CCoord getVirtualHeight() override;

    ZMOptionMenu* menu;
    bool passMouseUp = false;
};

class ZMOptionMenu : public ZMControl, public CControlListener {
public:
    static constexpr int kMaxEntries = 1024;
    static constexpr std::size_t kPathBufferSize = 1024;
    // Signal values of the step buttons and the stepping tags.
    static constexpr long kTagNext = 10051;
    static constexpr long kTagPrevious = 10052;
    static constexpr long kTagSignal = 10053;
    static constexpr long kTagRandom = 10054;

    using PrepareCallback = bool (*)(ZMOptionMenu* menu, void* userData);
    using DrawEntryCallback = void (*)(ZMOptionMenu* menu, CDrawContext* context, const CRect& row,
                                       ZMOptionMenuEntryInfo* entry, bool hovered, int index);

    // [main] The title (when given) is copied; style is a ZMOptionMenuStyle word.
    ZMOptionMenu(CRect rect, CControlListener* listener, long tag, ZMFrame* frame, const char* title, int style);
    // [main] Closes an open list first (its proxy leaves the frame), then
    // deletes the entries with their submenus and data, the proxy and the
    // scroll bar.
    ~ZMOptionMenu() override;

    // ---- Model (every operation [main]).
    // [main] Steps, signals and choices of the menu, its submenus, scroll
    // bar and step buttons.
    void valueChanged(CControl* control) override;
    // [main] Appends file names, sorted and filtered by the extension.
    virtual void addEntries(std::vector<std::string> names, const char* ext, bool inSecondaryFolder);
    // [main] Appends an entry owning submenu (no entry limit; current kept).
    virtual bool addEntry(ZMOptionMenu* submenu, const char* name, bool inSecondaryFolder = false);
    // [main] Inserts at position (negative or past the end: appends); false
    // at 1024 entries.
    virtual bool addEntry(const char* name, int position = -1, bool isTitle = false, int* outIndex = nullptr,
                          bool inSecondaryFolder = false);
    // [main] Entries with user data (owned by the menu); false when none was added.
    virtual bool addEntryData(const char* name, int position, int value);
    bool addUserEntryData(const char* name, int position, ZMOptionMenuUserEntry* data);
    void fillByVector(std::vector<std::string>& names);
    // [main] out receives at most kPathBufferSize bytes (terminator
    // included); a longer name is cut.
    virtual int getCurrent(char* out = nullptr, bool raw = true);
    virtual bool setCurrent(int value, bool raw = true);
    virtual bool setCurrent(const char* name);
    virtual ZMOptionMenuEntryInfo* getEntry(int index);
    virtual bool getEntry(int index, char* out);
    virtual bool setEntry(int index, const char* name);
    virtual bool removeEntry(int index);
    virtual void removeAllEntry();
    virtual int getNbEntries() { return count; }
    virtual int getIndex(const char* name);
    virtual int getIndexNoExtension(const char* name);
    virtual bool checkEntry(int index, bool state);
    virtual bool enableEntry(int index, bool state);
    virtual bool checkEntryAlone(int index);
    virtual bool isCheckEntry(int index);
    // [main] out receives at most kPathBufferSize bytes; false when the path
    // does not fit (out untouched), without style bit 3 or without an entry.
    virtual bool getFilePath(char* out, const char* ext);
    virtual void selectCallBack(int kind, int a, int b, std::string path, std::string name);
    virtual void getFont(char* fontName, int* size, CColor* listColour, CColor* textColour);

    // [main]
    ZMOptionMenu* getSubMenu(int index);
    ZMOptionMenuUserEntry* getUserEntry(int index);
    int getUserData(int index);
    bool hasSubmenu() const;
    int searchEntry(const char* name);
    int getFirstValidIndex() const;
    int getAbsoluteIndex(ZMOptionMenu* submenu);
    bool getSubmenuStack(ZMOptionMenu* target, std::vector<int>& path);
    void nextEntry(CDrawContext* context);
    void prevEntry(CDrawContext* context);

    // ---- Folders (every operation [main]).
    // [main] Only with style bit 3. A folder that does not fit the path
    // buffer (with its '/') leaves the menu as it was.
    void ScanFolder(const char* folder, const char* ext, int id, bool reset);
    void doPathCheck(const char* filePath, const char* ext);
    // [main] out receives at most kPathBufferSize bytes (a longer name is cut).
    bool getFileName(char* out);
    // [main] Nothing happens while presetName is not set.
    void changePreset(bool forward);
    void changePresetRandom(int folderIndex, bool notify);

    // ---- Pop-up (every operation [main]).
    // [main]
    void draw(CDrawContext* context) override;
    bool checkUpdate(const CRect& rect);
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;
    bool onWheel(const CPoint& where, const float& distance, const long& buttons) override;
    void looseFocus() override;
    void setValue(float v) override;
    void showModal(ZMModalMode mode, CPoint* where = nullptr, long additionalId = -1, CRect* closeRect = nullptr,
                   bool leftOfPoint = false) override;
    CRect getSizeDirect() const override;
    CCoord getVirtualHeight() override;
    void update(CDrawContext* context) override;
    void setViewSize(const CRect& rect, bool invalidate = true) override;
    void addMenu(ZMControl* menu) override { attachedMenu = menu; }
    void setAdditionalID(long id) override { additionalId = id; }
    void setAdditionalIDOffset(long offset) override { additionalIdOffset = offset; }
    long getAdditionalID() override { return additionalId; }
    long getAdditionalIDOffset() override { return additionalIdOffset; }

    // [main] Opens the list at where (context and rect are not used).
    void open(CDrawContext* context, CPoint& where, CRect* rect = nullptr, bool leftOfPoint = false);
    // [main] Closes the list and any open submenu.
    void close();
    // [main]
    bool prepareMenu();
    void drawOpen(CDrawContext* context);
    void drawList(CDrawContext* context, const CRect& firstRow, int hover);
    void copyGuiSetinngs(ZMOptionMenu* other);

    // ---- Geometry of the open list ([main]).
    int rowHeight() const { return static_cast<int>(fontSize) + lineSpacing + rowExtra; }
    int listFontSize() const { return static_cast<int>(fontSize) - fontSizeReduction + lineSpacing; }
    int visibleRows() const;
    int firstVisibleRow() const;
    // [main] The row under where among the visible rows; -1 for none.
    int rowAt(const CPoint& where, int rowSpan, bool bottomIncluded) const;
    // [main] The rect of row index in frame coordinates (empty when not visible).
    CRect rowRect(int index) const;
    // [main] Where a list at list (frame coordinates) draws the text of its
    // first row: the text starts at its left edge and is cut at its right,
    // which a shown scroll bar pushes to its own left edge. The submenu
    // marker, when the list has one, takes its room off the right.
    CRect rowArea(const CRect& list) const;
    // [main] Scrolls the open list by one page of visible rows, towards the
    // end for a positive direction, and keeps the last page full.
    void pageList(int direction);

    // ---- Model fields.
    std::vector<ZMOptionMenuEntryInfo> entries;
    int count = 0;
    int capacity = 0;
    int current = 0;
    std::uint32_t style;
    char* title = nullptr;
    int menuId = -1;
    char* pathBuffer = nullptr;
    std::string secondaryFolder;
    std::string extension;
    std::string selectedPath = "none";
    std::string selectedName;
    std::string separatorLabel;
    std::string loadLabel;
    std::string recentListKey;
    int recentListCount = 0;
    bool rescanOnOpen = false;
    PrepareCallback prepareCallback = nullptr;
    void* prepareUserData = nullptr;
    float* externalValue = nullptr;
    float* randomFolderValue = nullptr;
    ZMOptionMenuExtraCallBack* extraCallBack = nullptr;
    ZMControl* attachedMenu = nullptr;
    long additionalId = 0;
    long additionalIdOffset = 0;
    ZMOptionMenu* parentMenu = nullptr;
    ZMOptionMenu* openSubmenu = nullptr;
    ZMOptionMenu* steppedSubmenu = nullptr;
    int markedIndex = -1;
    int lastSubmenuIndex = -1;
    bool notifying = false;

    // ---- Look and list fields.
    CRect listRect;
    CRect scrollbarRect;
    long listWidth = -1;
    bool isOpen = false;
    int hoverIndex = -1;
    int topInset = 2, bottomInset = 2;
    int leftInset = 5, rightInset = 0;
    int fontSizeReduction = 4;
    int lineSpacing = 0;
    int rowExtra = 0;
    int scrollbarWidth = 11;
    int markerGap = 2;
    int submenuOffset = 0;
    int minListWidth = 0, maxListWidth = 0;
    int maxListHeight = 0;
    int listOffsetX = 0, listOffsetY = 0;
    int textOffsetX = 0;
    int hoverOpenCountdown = 0;
    unsigned char rowAlpha = 245;
    CColor listFillColour{245, 127, 55, 0};
    CColor highlightColour = kWhiteCColor;
    CColor hoverTextColour = kBlackCColor;
    CColor borderColour = kBlackCColor;
    CColor spareColour = kBlackCColor;
    CColor scrollbarColour = kBlackCColor;
    CColor scrollbarThumbColour{0, 0, 0, 0};
    CColor currentTextColour{0, 0, 0, 0};
    CColor closedTextColour{1, 1, 1, 0};
    const CFontDesc* closedTextFont = nullptr;
    float textSpacing = 0.f;
    bool drawBorder = false;
    ZMResizableBackground listBackground;
    CBitmap* hoverRowBitmap = nullptr;
    CBitmap* currentRowBitmap = nullptr;
    CBitmap* closedStripBitmap = nullptr;
    int closedStripFrameHeight = 0;
    CBitmap* stripeBitmap = nullptr;
    CBitmap* submenuMarkerBitmap = nullptr;
    CBitmap* iconBitmap = nullptr;
    ZMPictureFont* closedFont = nullptr;
    ZMPictureFont* hoverFont = nullptr;
    ZMPictureFont* separatorFont = nullptr;
    DrawEntryCallback drawEntryCallback = nullptr;
    std::string* presetName = nullptr;
    std::string* secondLabel = nullptr;
    int showSecondLabel = 0;
    ZMScrollbarY* scrollbar = nullptr;
    float scrollZoom = 0.f;
    float scrollPos = 0.f;
    ZMMenuHelper* menuHelper = nullptr;
    bool draggingScrollbar = false;
    bool inMouseHandler = false;
    bool selectionDone = false;
    bool swallowMouseUp = false;

    // [main] The time stamp of the last preset step by the wheel, shared by
    // every menu (frame clock, milliseconds).
    static std::int64_t s_lastWheelStep;

private:
    bool hasStyle(std::uint32_t bits) const { return (style & bits) != 0; }
    int fixedEntryCount() const { return getFirstValidIndex(); }
    static bool isSeparatorName(const std::string& name);
    void report(CControl* reporter);
    void closeChain();
    bool entryInRange(int index) const { return index >= 0 && index < count; }
    int countedValueBefore(int index) const;
    std::string displayName(const ZMOptionMenuEntryInfo& entry) const;
    // The text row index shows: its display name, numbered with that style.
    std::string rowText(int index) const;
    long measureText(CDrawContext* context, const std::string& text) const;
    void handSubmenuLook(ZMOptionMenu* submenu);
    void fixedEntries();
    bool setPathBuffer(const std::string& folder);
    bool filePathOf(int index, const std::string& ext, std::string& out);
    bool flatPreset(bool forward);
    void drawRowText(CDrawContext* context, const CRect& row, const ZMOptionMenuEntryInfo& entry, int index,
                     bool hovered);
};
