// The option menu's model (entries, values, the listener protocol) and its
// folder lists, paths and preset stepping. The pop-up is in
// ZMOptionMenuPopup.cpp.
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"

#include "Shared/ZMLib/Files/ZMFileNames.h"
#include "Shared/ZMLib/Files/ZMFolderScan.h"
#include "Shared/ZMLib/Files/ZMSort.h"
#include "Shared/ZMLib/GUI/Core/ZMFrame.h"
#include "Shared/ZMLib/Preferences/ZMRegistry.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "Shared/ZMLib/Services/ZMMSGBOX.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Keeps a menu's entries (name, optional submenu, optional user data, check and enable flags) with
// a selected index, converts between raw indices and logical ones that skip separators, and passes
// clicks, step buttons, scrollbar moves and submenu choices to the listener through report. For
// file menus, ScanFolder fills the entries from a folder: plain files become entries, and each
// subfolder becomes a nested ZMOptionMenu scanned in turn. changePreset and changePresetRandom
// then walk those submenus. The menu, its ZMMenuHelper proxy and its scrollbar share entries,
// count, current, value, pathBuffer and selectedPath. A file menu must be scanned with reset
// before getFilePath can build a path from pathBuffer.
std::int64_t ZMOptionMenu::s_lastWheelStep = -1000000;

namespace {

// Copies text into a caller's buffer of kPathBufferSize bytes; false (and
// nothing written) when it does not fit.
bool copyOut(char* out, const std::string& text) {
    // The terminator must fit as well, so kPathBufferSize - 1 characters is the longest text
    // accepted.
    if (text.size() >= ZMOptionMenu::kPathBufferSize) {
        return false;
    }
    // size() + 1 also copies the '\0' that c_str() supplies.
    std::memcpy(out, text.c_str(), text.size() + 1);
    return true;
}

// Copies as much of text as a caller's buffer of kPathBufferSize bytes holds.
void copyOutCut(char* out, const std::string& text) {
    // Leaves one byte for the terminator, so the buffer always holds a terminated string, even
    // when the text is cut.
    const std::size_t n = std::min(text.size(), ZMOptionMenu::kPathBufferSize - 1);
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Case-sensitive suffix test. An empty tail always matches, and a tail longer than s never does.
bool endsWith(const std::string& s, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// A '.' in the file name after its first character.
bool hasExtension(const std::string& path) {
    // The search starts at 1 so a leading dot does not count. "a.wav" has an extension, ".cfg" and
    // "readme" do not.
    const std::string name = getFileNameWithExtension(path);
    return name.find('.', 1) != std::string::npos;
}

// Cuts at the last dot only, so "a.b.c" gives "a.b". A name with no dot comes back unchanged.
std::string cutAtLastDot(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// ---- Proxy.

ZMMenuHelper::ZMMenuHelper(ZMOptionMenu* menu) : ZMControl(CRect(), menu, -1, menu->getZMFrame()), menu(menu) {
    controlType = kZMMenuHelperControl;
}

// The proxy only holds the on-screen area of the open list; drawing and every mouse, wheel and
// focus event below go straight to the menu's own handlers.
void ZMMenuHelper::draw(CDrawContext* context) {
    menu->drawOpen(context);
}

CMouseEventResult ZMMenuHelper::onMouseDown(CPoint& where, const long& buttons) {
    return menu->onMouseDown(where, buttons);
}

CMouseEventResult ZMMenuHelper::onMouseUp(CPoint& where, const long& buttons) {
    return menu->onMouseUp(where, buttons);
}

CMouseEventResult ZMMenuHelper::onMouseMoved(CPoint& where, const long& buttons) {
    return menu->onMouseMoved(where, buttons);
}

bool ZMMenuHelper::onWheel(const CPoint& where, const float& distance, const long& buttons) {
    return menu->onWheel(where, distance, buttons);
}

void ZMMenuHelper::looseFocus() {
    menu->looseFocus();
}

// Makes the proxy report a height for the whole list, so the scrollbar can size its thumb. With
// height 200, 50 entries and 10 visible rows the result is 200 * 50 / 10 = 1000. When every entry
// fits, or the row count is not positive, the real height is returned.
CCoord ZMMenuHelper::getVirtualHeight() {
    const CCoord height = size.height();
    const int visible = menu->visibleRows();
    if (visible <= 0 || menu->count <= visible) {
        return height;
    }
    return height * menu->count / visible;
}

// ---- Life.

ZMOptionMenu::ZMOptionMenu(CRect rect, CControlListener* listener, long tag, ZMFrame* frame, const char* title,
                           int style)
    : ZMControl(rect, listener, tag, frame),
      style(static_cast<std::uint32_t>(style)) {
    controlType = kZMOptionMenuControl;
    // The title is copied into memory the menu owns and frees with delete[] in the destructor, so
    // the caller's string need not outlive the menu.
    if (title != nullptr) {
        const std::size_t n = std::strlen(title);
        this->title = new char[n + 1];
        std::memcpy(this->title, title, n + 1);
    }
    if (hasStyle(kZMMenuFiles)) {
        // Only file menus get a path buffer. The trailing () zero-fills it, so it starts as an
        // empty string until ScanFolder or setPathBuffer writes a folder.
        pathBuffer = new char[kPathBufferSize]();
    }
    menuHelper = new ZMMenuHelper(this);
    // The bar scrolls the list the proxy draws: its thumb shows the visible
    // share of the rows and stays under the pointer while dragged.
    scrollbar = new ZMScrollbarY(CRect(rect.right - 13, rect.top + 19, rect.right - 2, rect.bottom - 18), this, 0,
                                 frame, scrollZoom, scrollPos);
    // The bar's scroll target is the proxy, not the menu, so scrolling redraws the open list.
    scrollbar->scrolled = menuHelper;
    scrollbar->backgroundColour = kBlackCColor;
    scrollbar->thumbColour = kBlackCColor;
    scrollbar->dragZoom = false;
    scrollbar->setVisible(false);
}

ZMOptionMenu::~ZMOptionMenu() {
    // The menu is closed before removeAllEntry releases its submenus and user data.
    if (isOpen) {
        close();
    }
    removeAllEntry();
    // If the frame still holds the proxy as a child view, the proxy is left to the frame.
    // Otherwise the menu releases it here.
    if (menuHelper != nullptr && (frame == nullptr || !frame->isChild(menuHelper))) {
        menuHelper->forget();
    }
    if (scrollbar != nullptr) {
        scrollbar->forget();
    }
    delete[] title;
    delete[] pathBuffer;
}

// ---- Entries.

bool ZMOptionMenu::isSeparatorName(const std::string& name) {
    // A separator is the bare name "-" or any name starting with "-T". rfind with position 0 is a
    // prefix test.
    return name == "-" || name.rfind("-T", 0) == 0;
}

bool ZMOptionMenu::addEntry(const char* name, int position, bool isTitle, int* outIndex, bool inSecondaryFolder) {
    // The entry table grows in steps of 32 slots and is capped at kMaxEntries. The cap makes the
    // call fail without changing anything.
    if (count >= kMaxEntries) {
        return false;
    }
    if (count >= capacity) {
        capacity += 32;
        entries.resize(static_cast<std::size_t>(capacity));
    }
    const int oldCount = count;
    int index = count;
    // Any position outside 0..count-1, including -1, appends. An insert shifts the later entries
    // up one slot and moves current along if it sat at or after the position. Example: count 3,
    // current 1, insert at 0 gives current 2, so the same entry stays selected.
    if (position >= 0 && position < count) {
        for (int i = count; i > position; --i) {
            entries[static_cast<std::size_t>(i)] = std::move(entries[static_cast<std::size_t>(i - 1)]);
        }
        index = position;
        if (current >= position) {
            ++current;
        }
    }
    ZMOptionMenuEntryInfo fresh;
    fresh.name = name != nullptr ? name : "";
    fresh.isTitle = isTitle;
    fresh.inSecondaryFolder = inSecondaryFolder;
    entries[static_cast<std::size_t>(index)] = std::move(fresh);
    if (outIndex != nullptr) {
        *outIndex = index;
    }
    ++count;
    // In an empty menu current is -1, so the first entry added becomes the selection.
    if (current < 0 || current > oldCount) {
        current = 0;
    }
    return true;
}

bool ZMOptionMenu::addEntry(ZMOptionMenu* submenu, const char* name, bool inSecondaryFolder) {
    if (submenu == nullptr || name == nullptr) {
        return false;
    }
    // Submenu entries always append and leave current untouched. The menu takes over the submenu
    // and releases it with forget when the entry is removed.
    if (count >= capacity) {
        capacity += 32;
        entries.resize(static_cast<std::size_t>(capacity));
    }
    ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(count)];
    e = ZMOptionMenuEntryInfo();
    e.name = name;
    e.submenu = submenu;
    e.inSecondaryFolder = inSecondaryFolder;
    ++count;
    return true;
}

bool ZMOptionMenu::addEntryData(const char* name, int position, int value) {
    // The int is wrapped in a ZMOptionMenuUserEntryLong, which getUserData reads back.
    return addUserEntryData(name, position, new ZMOptionMenuUserEntryLong(value));
}

bool ZMOptionMenu::addUserEntryData(const char* name, int position, ZMOptionMenuUserEntry* data) {
    int index = -1;
    // The menu owns data from here on. It is deleted at once if the entry cannot be added, and
    // otherwise when the entry is removed.
    if (!addEntry(name, position, false, &index)) {
        delete data;
        return false;
    }
    entries[static_cast<std::size_t>(index)].userEntry = data;
    return true;
}

void ZMOptionMenu::fillByVector(std::vector<std::string>& names) {
    // removeAllEntry resets current to -1, and each name is added at position i == count, so the
    // names append in order and the first one becomes current.
    removeAllEntry();
    for (std::size_t i = 0; i < names.size(); ++i) {
        addEntry(names[i].c_str(), static_cast<int>(i));
    }
}

bool ZMOptionMenu::removeEntry(int index) {
    if (!entryInRange(index)) {
        return false;
    }
    ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(index)];
    // An open submenu is closed and taken out of the frame before its entry goes. It is released
    // here only if the frame actually removed the view.
    if (e.submenu != nullptr && e.submenu == openSubmenu) {
        openSubmenu->close();
        if (frame != nullptr && frame->removeView(openSubmenu)) {
            openSubmenu->forget();
        }
        openSubmenu = nullptr;
    }
    // steppedSubmenu is a plain pointer into this table, so it is cleared before the submenu can
    // be released.
    if (e.submenu == steppedSubmenu) {
        steppedSubmenu = nullptr;
    }
    if (e.submenu != nullptr) {
        e.submenu->forget();
    }
    delete e.userEntry;
    // Later entries shift down one slot. The vacated last slot is reset to a default entry, so no
    // moved-from entry keeps a submenu or user pointer.
    for (int i = index; i + 1 < count; ++i) {
        entries[static_cast<std::size_t>(i)] = std::move(entries[static_cast<std::size_t>(i + 1)]);
    }
    entries[static_cast<std::size_t>(count - 1)] = ZMOptionMenuEntryInfo();
    --count;
    // An empty menu has no selection. Otherwise an entry before or at the selection pulls current
    // down by one. Example: count 4, current 2, remove 1 gives current 1.
    if (count == 0) {
        current = -1;
    } else if (current >= index) {
        --current;
    }
    return true;
}

void ZMOptionMenu::removeAllEntry() {
    // The open submenu is closed and removed from the frame first, because its view lives in the
    // frame and not only in this table.
    if (openSubmenu != nullptr) {
        openSubmenu->close();
        if (frame != nullptr && frame->removeView(openSubmenu)) {
            openSubmenu->forget();
        }
        openSubmenu = nullptr;
    }
    for (int i = 0; i < count; ++i) {
        ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(i)];
        if (e.submenu != nullptr) {
            e.submenu->forget();
        }
        delete e.userEntry;
    }
    // The storage itself is freed and capacity drops to 0. getCurrent reads capacity 0 as an empty
    // menu, and the next addEntry grows the table again from 32.
    entries.clear();
    entries.shrink_to_fit();
    steppedSubmenu = nullptr;
    count = 0;
    capacity = 0;
    current = -1;
}

bool ZMOptionMenu::setEntry(int index, const char* name) {
    if (!entryInRange(index)) {
        return false;
    }
    // A null name keeps the old name, and the call still succeeds for a valid index.
    if (name != nullptr) {
        entries[static_cast<std::size_t>(index)].name = name;
    }
    return true;
}

ZMOptionMenuEntryInfo* ZMOptionMenu::getEntry(int index) {
    return entryInRange(index) ? &entries[static_cast<std::size_t>(index)] : nullptr;
}

bool ZMOptionMenu::getEntry(int index, char* out) {
    // A name too long for a kPathBufferSize buffer makes this fail. A null out only tests whether
    // the name would fit.
    if (!entryInRange(index) || entries[static_cast<std::size_t>(index)].name.size() >= kPathBufferSize) {
        return false;
    }
    if (out != nullptr) {
        copyOut(out, entries[static_cast<std::size_t>(index)].name);
    }
    return true;
}

ZMOptionMenu* ZMOptionMenu::getSubMenu(int index) {
    return entryInRange(index) ? entries[static_cast<std::size_t>(index)].submenu : nullptr;
}

ZMOptionMenuUserEntry* ZMOptionMenu::getUserEntry(int index) {
    return entryInRange(index) ? entries[static_cast<std::size_t>(index)].userEntry : nullptr;
}

int ZMOptionMenu::getUserData(int index) {
    // Returns 0 when the index is out of range, when the entry has no user data, or when its data
    // is not a ZMOptionMenuUserEntryLong.
    auto* data = dynamic_cast<ZMOptionMenuUserEntryLong*>(getUserEntry(index));
    return data != nullptr ? data->value : 0;
}

bool ZMOptionMenu::hasSubmenu() const {
    for (int i = 0; i < count; ++i) {
        if (entries[static_cast<std::size_t>(i)].submenu != nullptr) {
            return true;
        }
    }
    return false;
}

int ZMOptionMenu::getIndex(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        if (entries[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return -1;
}

int ZMOptionMenu::getIndexNoExtension(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    for (int i = 0; i < count; ++i) {
        // Each entry name goes through getFileNameWithoutExtension before the exact comparison.
        // getIndex compares the names as stored.
        if (getFileNameWithoutExtension(entries[static_cast<std::size_t>(i)].name) == name) {
            return i;
        }
    }
    return -1;
}

int ZMOptionMenu::searchEntry(const char* name) {
    if (name == nullptr) {
        return -1;
    }
    // The fixed leading entries are skipped, so a file named like "Save Preset" is not matched to
    // the fixed command entry.
    for (int i = getFirstValidIndex(); i < count; ++i) {
        if (entries[static_cast<std::size_t>(i)].name == name) {
            return i;
        }
    }
    return -1;
}

int ZMOptionMenu::getFirstValidIndex() const {
    // One slot is counted for each fixed-entry style, the same four that fixedEntries adds.
    // Example: SelectFolder, LoadEntry and Separator give 3.
    return (hasStyle(kZMMenuSelectFolder) ? 1 : 0) + (hasStyle(kZMMenuSavePreset) ? 1 : 0)
           + (hasStyle(kZMMenuLoadEntry) ? 1 : 0) + (hasStyle(kZMMenuSeparator) ? 1 : 0);
}

bool ZMOptionMenu::checkEntry(int index, bool state) {
    if (!entryInRange(index)) {
        return false;
    }
    entries[static_cast<std::size_t>(index)].isChecked = state;
    return true;
}

bool ZMOptionMenu::enableEntry(int index, bool state) {
    if (!entryInRange(index)) {
        return false;
    }
    entries[static_cast<std::size_t>(index)].enabled = state;
    return true;
}

bool ZMOptionMenu::checkEntryAlone(int index) {
    // Every check mark is cleared first. An invalid index therefore leaves all entries unchecked
    // and returns false.
    for (int i = 0; i < count; ++i) {
        entries[static_cast<std::size_t>(i)].isChecked = false;
    }
    return checkEntry(index, true);
}

bool ZMOptionMenu::isCheckEntry(int index) {
    return entryInRange(index) && entries[static_cast<std::size_t>(index)].isChecked;
}

int ZMOptionMenu::countedValueBefore(int index) const {
    int total = 0;
    // Each submenu counts as all of its entries and each plain entry counts as one. Example: [A,
    // submenu of 5, B] before index 2 gives 1 + 5 = 6.
    for (int i = 0; i < index && i < count; ++i) {
        const ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(i)];
        total += e.submenu != nullptr ? e.submenu->count : 1;
    }
    return total;
}

int ZMOptionMenu::getAbsoluteIndex(ZMOptionMenu* submenu) {
    // Uses the same sum as countedValueBefore, stopping at the given submenu. A submenu not found
    // here yields the sum over all entries.
    int total = 0;
    for (int i = 0; i < count; ++i) {
        const ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(i)];
        if (e.submenu != nullptr && e.submenu == submenu) {
            return total;
        }
        total += e.submenu != nullptr ? e.submenu->count : 1;
    }
    return total;
}

// Depth-first search. Indices are pushed on the way back out, so path lists the innermost index
// first. Example: target at entry 3 of the submenu in top entry 1 gives path [3, 1].
bool ZMOptionMenu::getSubmenuStack(ZMOptionMenu* target, std::vector<int>& path) {
    for (int i = 0; i < count; ++i) {
        ZMOptionMenu* sub = entries[static_cast<std::size_t>(i)].submenu;
        if (sub == nullptr) {
            continue;
        }
        if (sub == target || sub->getSubmenuStack(target, path)) {
            path.push_back(i);
            return true;
        }
    }
    return false;
}

void ZMOptionMenu::getFont(char* fontName, int* size, CColor* listColour, CColor* textColour) {
    if (fontName != nullptr) {
        const std::string name = font != nullptr ? font->getName() : std::string("ArialMT");
        // The caller's buffer must hold 64 bytes, since snprintf is given that size and truncates
        // to it. "ArialMT" is used when no font is set.
        std::snprintf(fontName, 64, "%s", name.c_str());
    }
    if (size != nullptr) {
        *size = static_cast<int>(fontSize);
    }
    if (listColour != nullptr) {
        *listColour = listFillColour;
    }
    if (textColour != nullptr) {
        *textColour = fontColour;
    }
}

// ---- Values.

int ZMOptionMenu::getCurrent(char* out, bool raw) {
    // Capacity 0 means the table was never filled or was freed by removeAllEntry. Such a menu
    // reports "Empty" and -1.
    if (capacity == 0) {
        if (out != nullptr) {
            copyOut(out, "Empty");
        }
        current = -1;
        return -1;
    }
    if (current < 0) {
        return -1;
    }
    // If current is past count, out is left untouched, but the index is still returned.
    const bool inRange = current < count;
    if (out != nullptr && inRange) {
        copyOutCut(out, entries[static_cast<std::size_t>(current)].name);
    }
    if (raw) {
        return current;
    }
    // The logical index counts only the non-separator entries before current. Example: [a, "-", b]
    // with current 2 gives 1.
    int logical = 0;
    for (int i = 0; i < current && i < count; ++i) {
        if (!isSeparatorName(entries[static_cast<std::size_t>(i)].name)) {
            ++logical;
        }
    }
    return logical;
}

bool ZMOptionMenu::setCurrent(int v, bool raw) {
    if (v < 0 || v >= count) {
        return false;
    }
    if (raw) {
        // A raw selection refuses only the bare "-". Entries starting with "-T" can still be
        // chosen raw.
        if (entries[static_cast<std::size_t>(v)].name == "-") {
            return false;
        }
        current = v;
    } else {
        // Looks for the (v+1)-th non-separator entry. Example: [a, "-", b] with v 1 gives index 2.
        // If there are too few, the last entry is selected.
        int reached = 0;
        int index = count - 1;
        for (int i = 0; i < count; ++i) {
            if (!isSeparatorName(entries[static_cast<std::size_t>(i)].name) && ++reached == v + 1) {
                index = i;
                break;
            }
        }
        current = index;
    }
    value = static_cast<float>(current);
    setDirty(true);
    return true;
}

bool ZMOptionMenu::setCurrent(const char* name) {
    const int index = getIndex(name);
    if (index < 0) {
        return false;
    }
    // Unlike the index form, this form does not mark the menu dirty.
    current = index;
    value = static_cast<float>(index);
    return true;
}

void ZMOptionMenu::setValue(float v) {
    value = v;
    // value is always stored. current follows only when the truncated value is not negative, so
    // 2.7 selects entry 2 and -1 only changes value.
    if (static_cast<int>(v) >= 0) {
        current = static_cast<int>(v);
        setDirty(true);
    }
}

void ZMOptionMenu::report(CControl* reporter) {
    CControl* told = this;
    // When hasStyle accepts the kZMMenuSamples | kZMMenuReportSelf mask on the reporting submenu,
    // the listener is passed that submenu instead of this menu.
    if (auto* sub = dynamic_cast<ZMOptionMenu*>(reporter);
        sub != nullptr && sub != this && sub->hasStyle(kZMMenuSamples | kZMMenuReportSelf)) {
        told = sub;
    }
    // notifying is true only while the listener runs, so code called from valueChanged can tell it
    // is inside a report.
    notifying = true;
    if (listener != nullptr) {
        listener->valueChanged(told);
    }
    notifying = false;
    setDirty(true);
}

void ZMOptionMenu::nextEntry(CDrawContext* context) {
    (void)context;
    // Stepping wraps: with count 4 and value 3, next gives 0, and previous from 0 gives 3. Every
    // step is reported.
    const int next = static_cast<int>(value) + 1;
    setValue(static_cast<float>(next >= count ? 0 : next));
    report(this);
}

void ZMOptionMenu::prevEntry(CDrawContext* context) {
    (void)context;
    const int previous = static_cast<int>(value) - 1;
    setValue(static_cast<float>(previous < 0 ? count - 1 : previous));
    report(this);
}

void ZMOptionMenu::valueChanged(CControl* control) {
    if (frame != nullptr) {
        // Any change pushes the info display's hide time to infoHideDelay past the frame's current
        // clock.
        hideInfoAt = frame->frameClock + frame->infoHideDelay;
    }
    // Unlike getFirstValidIndex, this counts only the Save Preset and Load entries, so a Select
    // Folder entry falls inside the step range.
    const int firstAfterFixed = (hasStyle(kZMMenuSavePreset) ? 1 : 0) + (hasStyle(kZMMenuLoadEntry) ? 1 : 0);
    // Scrollbar moves only redraw the list the proxy shows.
    if (control == scrollbar) {
        menuHelper->setDirty(true);
        menuHelper->invalid();
        return;
    }
    if (control->getTag() != tag) {
        const long otherTag = control->getTag();
        const float signal = control->getValue();
        if (otherTag == kTagNext || otherTag == kTagPrevious) {
            // The step buttons act on release: any non-zero signal is ignored, and only 0 steps.
            if (signal != 0.f) {
                return;
            }
            // An external value that differs from current is adopted first, so the step starts
            // from the owner's value.
            if (externalValue != nullptr && static_cast<int>(*externalValue) != current) {
                setValue(*externalValue);
            }
            if (hasStyle(kZMMenuPresetStepping)) {
                changePreset(otherTag == kTagNext);
                return;
            }
            int v = static_cast<int>(value);
            if (otherTag == kTagNext) {
                // Next wraps to firstAfterFixed, not 0. Example: SavePreset and LoadEntry with
                // count 6 take value 5 to 2. Previous from 0 wraps to count - 1.
                v = v + 1 >= count ? firstAfterFixed : v + 1;
            } else {
                v = v - 1 < 0 ? count - 1 : v - 1;
            }
            setValue(static_cast<float>(v));
            report(this);
        } else if (otherTag == kTagSignal) {
            if (signal == 0.f) {
                // The signal and random tags are stored as the value itself before the report, so
                // the listener can read which one fired.
                setValue(static_cast<float>(kTagSignal));
                report(this);
            }
        } else if (otherTag == kTagRandom) {
            if (signal == 0.f) {
                setValue(static_cast<float>(kTagRandom));
                report(this);
            } else if (signal == 1.f) {
                // A random signal of 1 picks a random file without reporting it.
                changePresetRandom(-1, false);
            }
        } else if (otherTag == 0) {
            menuHelper->setDirty(true);
            menuHelper->invalid();
        } else {
            ZMMSGBOX("unknown value in ZMOptionMenu::valueChanged : val:%ld", otherTag);
        }
        return;
    }
    if (control == this) {
        // With both files and folders, the fixed entries (value below firstAfterFixed + 1) are
        // reported. Higher values only redraw, because file choices arrive from the submenus.
        if (hasStyle(kZMMenuFiles) && hasStyle(kZMMenuFolders)) {
            if (static_cast<int>(value) >= firstAfterFixed + 1) {
                setDirty(true);
            } else {
                report(this);
            }
            return;
        }
        if (hasStyle(kZMMenuSelectFolder)) {
            report(this);
            return;
        }
    }
    auto* sub = dynamic_cast<ZMOptionMenu*>(control);
    // A folder menu takes the chosen file's full path from the submenu. When the path cannot be
    // built it stores "none", which getFilePath and getFileName treat as no selection.
    if (hasStyle(kZMMenuFolders) && sub != nullptr) {
        char path[kPathBufferSize];
        // A Samples submenu with a positive value is asked for its path without an extension, and
        // this menu's value becomes 2 or 1 depending on the Select Folder style.
        if (sub->hasStyle(kZMMenuSamples) && sub->getValue() > 0.f) {
            selectedPath = sub->getFilePath(path, "") ? path : "none";
            selectedName = getFileNameWithoutExtension(selectedPath);
            setValue(hasStyle(kZMMenuSelectFolder) ? 2.f : 1.f);
        } else {
            selectedPath = sub->getFilePath(path, extension.c_str()) ? path : "none";
            selectedName = getFileNameWithoutExtension(selectedPath);
            if (sub->hasStyle(kZMMenuSamples)) {
                sub->setValue(100.f);
            }
            setValue(static_cast<float>(firstAfterFixed + 1));
        }
        // With kZMMenuKeepMarked, only the chosen folder keeps its mark. Every other submenu's
        // markedIndex is cleared, and this menu marks lastSubmenuIndex.
        if (hasStyle(kZMMenuKeepMarked)) {
            for (int i = 0; i < count; ++i) {
                ZMOptionMenu* other = entries[static_cast<std::size_t>(i)].submenu;
                if (other != nullptr && other != sub) {
                    other->markedIndex = -1;
                }
            }
            markedIndex = lastSubmenuIndex;
        }
        report(control);
        return;
    }
    // Counted menus report one flat index. Example: for entries [A, submenu of 5], submenu value 2
    // gives getAbsoluteIndex 1 + 2 = 3.
    if (hasStyle(kZMMenuCountSubmenus)) {
        if (control == this || sub == nullptr) {
            setValue(static_cast<float>(countedValueBefore(current)));
        } else {
            setValue(static_cast<float>(getAbsoluteIndex(sub) + static_cast<int>(sub->getValue())));
        }
    }
    report(control);
}

// ---- Folders.

bool ZMOptionMenu::setPathBuffer(const std::string& folder) {
    // A trailing '/' is added when missing, and an empty folder stays empty. Too long a path
    // returns false and leaves the buffer as it was. pathBuffer must exist, which only the
    // kZMMenuFiles style guarantees.
    std::string path = folder;
    if (!path.empty() && path.back() != '/') {
        path += '/';
    }
    if (path.size() >= kPathBufferSize) {
        return false;
    }
    std::memcpy(pathBuffer, path.c_str(), path.size() + 1);
    return true;
}

void ZMOptionMenu::fixedEntries() {
    const bool brackets = hasStyle(kZMMenuBrackets);
    // Positions 0 to 3 are asked for, but addEntry appends when the position is at or past count,
    // so absent styles leave no gaps. Example: only LoadEntry and Separator land at 0 and 1.
    if (hasStyle(kZMMenuSelectFolder)) {
        addEntry(brackets ? "[Select Folder]" : "Select Folder", 0);
    }
    if (hasStyle(kZMMenuSavePreset)) {
        addEntry(brackets ? "[Save Preset]" : "Save Preset", 1);
    }
    if (hasStyle(kZMMenuLoadEntry)) {
        std::string label;
        if (hasStyle(kZMMenuSamples)) {
            label = brackets ? "[Load Sample]" : "Load Sample";
        } else if (!loadLabel.empty()) {
            label = loadLabel;
        } else {
            label = brackets ? "[Load Preset]" : "Load Preset";
        }
        addEntry(label.c_str(), 2);
    }
    if (hasStyle(kZMMenuSeparator)) {
        const std::string label =
            !separatorLabel.empty() ? separatorLabel : (hasStyle(kZMMenuSamples) ? "--Files--" : "--Presets--");
        // The separator label is added as a title entry.
        addEntry(label.c_str(), 3, true);
    }
}

void ZMOptionMenu::handSubmenuLook(ZMOptionMenu* submenu) {
    // Submenus open one row higher and take this menu's widths, font and colours. copyGuiSetinngs
    // passes on the remaining look.
    submenu->listOffsetY = -rowHeight();
    submenu->listOffsetX = 0;
    submenu->minListWidth = minListWidth;
    submenu->maxListWidth = maxListWidth;
    submenu->font = font;
    submenu->fontSize = fontSize;
    submenu->fontColour = fontColour;
    submenu->scrollbarWidth = scrollbarWidth;
    copyGuiSetinngs(submenu);
}

void ZMOptionMenu::ScanFolder(const char* folder, const char* ext, int id, bool reset) {
    if (!hasStyle(kZMMenuFiles)) {
        return;
    }
    // A folder that does not fit the path buffer leaves the menu as it was.
    const std::string given = folder != nullptr ? folder : "";
    if (reset && folder != nullptr
        && given.size() + (given.empty() || given.back() == '/' ? 0 : 1) >= kPathBufferSize) {
        return;
    }
    // An id of -1 keeps the previous menuId.
    if (id != -1) {
        menuId = id;
    }
    if (reset) {
        // A reset with a null folder keeps the old pathBuffer, so the same folder is scanned
        // again. Fixed entries are re-added before any files.
        if (folder != nullptr) {
            setPathBuffer(given);
        }
        removeAllEntry();
        fixedEntries();
    } else {
        // Without reset, the folder is kept in secondaryFolder and its files are appended and
        // marked inSecondaryFolder, so filePathOf builds their paths from that folder.
        secondaryFolder = given;
    }
    // extension must be set before addEntries, because addEntries reads it to decide on audio
    // filtering.
    extension = ext != nullptr ? ext : "";
    const std::string scanned = reset ? std::string(pathBuffer) : secondaryFolder;
    if (!hasStyle(kZMMenuFolders)) {
        std::vector<std::string> names;
        ZM_ScanFolder(scanned.c_str(), names, kZMFilesOnly);
        addEntries(names, ext, !reset);
        return;
    }
    // Only these three style bits pass down to the submenus built below.
    const std::uint32_t inherited = style & (kZMMenuNoHoverFill | kZMMenuKeepMarked | kZMMenuCompact);
    if (hasStyle(kZMMenuSamples)) {
        ZMRegistry registry(ZMLIB::getApplicationName());
        // Samples menus first get four custom folders whose paths are read from the registry keys
        // presetuserpath100 to presetuserpath103. A missing key scans with a null folder, so that
        // submenu's path buffer stays empty.
        for (int i = 1; i <= 4; ++i) {
            char key[32];
            std::snprintf(key, sizeof key, "presetuserpath%d", i + 99);
            char stored[kZMPreferenceTextSize] = {0};
            const bool found = registry.getkeyvalue(key, stored);
            auto* sub = new ZMOptionMenu(size, this, tag, frame, nullptr,
                                         static_cast<int>(0x2001119u | inherited | (style & kZMMenuNoExtension)));
            sub->ScanFolder(found ? stored : nullptr, ext, i + 99, true);
            handSubmenuLook(sub);
            char name[32];
            std::snprintf(name, sizeof name, "Custom Folder %d", i);
            addEntry(sub, name);
        }
    }
    std::vector<ZMDirHelper> folders;
    ZM_ScanFolder(scanned.c_str(), folders, kZMFoldersOnly);
    // Subfolders are sorted case-insensitively and scanned recursively, so the submenu tree
    // follows the depth of the folder tree.
    sortCaseInsensitiveFolders(folders);
    std::string base = scanned;
    // The trailing '/' is dropped so that base + "/" + name does not double it.
    if (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    const bool wav = extension == "wav";
    for (const ZMDirHelper& entry : folders) {
        auto* sub = new ZMOptionMenu(size, this, tag, frame, nullptr,
                                     static_cast<int>(0x3009u | inherited | (wav ? kZMMenuNoExtension : 0u)));
        sub->ScanFolder((base + "/" + entry.name).c_str(), ext, -1, true);
        handSubmenuLook(sub);
        addEntry(sub, entry.name.c_str());
    }
}

void ZMOptionMenu::addEntries(std::vector<std::string> names, const char* ext, bool inSecondaryFolder) {
    sortCaseInsensitive(names);
    const std::string wanted = ext != nullptr ? ext : "";
    static const char* const kAudio[] = {"wav", "WAV", "aif", "AIF", "aiff", "AIFF", "m4a", "M4A", "mp3", "MP3"};
    // names arrives by value, so the sort does not touch the caller's list. Names are cut to 255
    // characters.
    for (std::string name : names) {
        if (name.size() > 255) {
            name.resize(255);
        }
        // For "wav" any listed audio suffix is accepted in either case, and the name keeps its
        // extension.
        if (extension == "wav") {
            bool audio = false;
            for (const char* tail : kAudio) {
                audio = audio || endsWith(name, tail);
            }
            if (!audio) {
                continue;
            }
        } else if (!wanted.empty()) {
            // Only "NAME.ext"; the dot and the extension are removed.
            if (name.size() <= wanted.size() + 1 || !endsWith(name, ("." + wanted).c_str())) {
                continue;
            }
            name.resize(name.size() - wanted.size() - 1);
        }
        addEntry(name.c_str(), -1, false, nullptr, inSecondaryFolder);
    }
}

void ZMOptionMenu::doPathCheck(const char* filePath, const char* ext) {
    const std::string path = filePath != nullptr ? filePath : "";
    // The folder part ends after the last '/' or '\' and keeps that separator. A bare file name
    // gives an empty folder.
    const std::size_t cut = path.find_last_of("/\\");
    const std::string folder = cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
    ScanFolder(folder.c_str(), ext, -1, true);
    // The selection falls back to 0. It moves to the entry matching the file's name, as
    // getFileNameWithoutExtension gives it, when one exists.
    setValue(0.f);
    const int index = getIndex(getFileNameWithoutExtension(path).c_str());
    if (index >= 0) {
        setValue(static_cast<float>(index));
    }
}

bool ZMOptionMenu::filePathOf(int index, const std::string& ext, std::string& out) {
    if (!entryInRange(index) || pathBuffer == nullptr) {
        return false;
    }
    const ZMOptionMenuEntryInfo& e = entries[static_cast<std::size_t>(index)];
    // The folder comes from the scan that added the entry: secondaryFolder for entries from a
    // non-reset scan, pathBuffer otherwise.
    out = e.inSecondaryFolder && !secondaryFolder.empty() ? secondaryFolder : std::string(pathBuffer);
    if (!out.empty() && out.back() != '/') {
        out += '/';
    }
    out += e.name;
    if (ext.empty()) {
        return true;
    }
    // Example: pathBuffer "/p/", name "Pad", ext "fxp" gives "/p/Pad.fxp". For "wav", ".wav" is
    // added only when the name has no dot after its first character. Other extensions are added
    // unless the path already ends with them.
    if (ext == "wav") {
        if (!hasExtension(e.name)) {
            out += ".wav";
        }
        return true;
    }
    if (!endsWith(out, ("." + ext).c_str())) {
        out += "." + ext;
    }
    return true;
}

bool ZMOptionMenu::getFilePath(char* out, const char* ext) {
    if (out == nullptr || !hasStyle(kZMMenuFiles)) {
        return false;
    }
    // A folder menu answers with the path copied from a submenu choice. Otherwise the truncated
    // value is used as the entry index.
    if (hasStyle(kZMMenuFolders) && selectedPath != "none") {
        return copyOut(out, selectedPath);
    }
    std::string path;
    if (!filePathOf(static_cast<int>(value), ext != nullptr ? ext : "", path)) {
        return false;
    }
    return copyOut(out, path);
}

bool ZMOptionMenu::getFileName(char* out) {
    if (out == nullptr || !hasStyle(kZMMenuFiles)) {
        return false;
    }
    // Unlike getFilePath, a name too long for the buffer is cut rather than refused.
    if (hasStyle(kZMMenuFolders) && selectedPath != "none") {
        copyOutCut(out, selectedName);
        return true;
    }
    const int index = static_cast<int>(value);
    if (!entryInRange(index)) {
        return false;
    }
    copyOutCut(out, entries[static_cast<std::size_t>(index)].name);
    return true;
}

bool ZMOptionMenu::flatPreset(bool forward) {
    if (hasStyle(kZMMenuFolders) || presetName == nullptr) {
        return false;
    }
    const int fixed = getFirstValidIndex();
    // Steps from the entry named by presetName and wraps past the fixed entries. Example: fixed 2,
    // count 6: forward from 5 gives 2, back from 2 gives 5. A name not found gives index -1, so
    // forward lands on the first file.
    int target = getIndex(presetName->c_str()) + (forward ? 1 : -1);
    if (target >= count) {
        target = fixed;
    }
    if (target < fixed) {
        target = forward ? fixed : count - 1;
    }
    setValue(static_cast<float>(target));
    char path[kPathBufferSize];
    // The selection path is updated only when the path can be built. The step is reported either
    // way.
    if (getFilePath(path, extension.c_str())) {
        selectedPath = path;
        selectedName = getFileNameWithoutExtension(selectedPath);
    }
    report(this);
    return true;
}

void ZMOptionMenu::changePreset(bool forward) {
    // The preset stepped from is the owner's name; without it there is none.
    if (presetName == nullptr) {
        return;
    }
    // A menu without submenus steps through its own list instead.
    if (!hasSubmenu()) {
        flatPreset(forward);
        return;
    }
    const std::string& name = *presetName;
    auto userFolder = [](ZMOptionMenu* m) { return m->hasStyle(kZMMenuSamples); };
    // A usable submenu has entries, and for Samples folders it has entries beyond its fixed ones.
    // Samples folders step from their first valid index, plain ones from 0.
    auto usable = [&](int i) {
        ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu;
        return m != nullptr && m->count > 0 && !(userFolder(m) && m->count <= m->getFirstValidIndex());
    };
    auto firstOf = [&](ZMOptionMenu* m) { return userFolder(m) ? m->getFirstValidIndex() : 0; };
    int holder = -1;
    int index = -1;
    // Every submenu is checked, so the last match wins. A submenu whose current entry, cut at its
    // last dot, equals the name takes priority within that submenu over a match by
    // getIndexNoExtension.
    for (int i = 0; i < count; ++i) {
        ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu;
        if (m == nullptr) {
            continue;
        }
        if (m->current >= 0 && m->current < m->count
            && cutAtLastDot(m->entries[static_cast<std::size_t>(m->current)].name) == name) {
            holder = i;
            index = m->current;
        } else if (const int k = m->getIndexNoExtension(name.c_str()); k >= 0) {
            holder = i;
            index = k;
        }
    }
    // Exact names are tried only when the first pass finds nothing and the name is not "Empty".
    if (holder < 0 && name != "Empty") {
        for (int i = 0; i < count && holder < 0; ++i) {
            ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu;
            if (m != nullptr && m->getIndex(name.c_str()) >= 0) {
                holder = i;
                index = m->getIndex(name.c_str());
            }
        }
    }
    int chosen = -1;
    int target = 0;
    if (holder >= 0) {
        ZMOptionMenu* m = entries[static_cast<std::size_t>(holder)].submenu;
        target = index + (forward ? 1 : -1);
        // In a Samples folder, a backward step into its fixed entries becomes -1, so it moves on
        // to the previous folder.
        if (userFolder(m) && target < m->getFirstValidIndex()) {
            target = forward ? m->getFirstValidIndex() : -1;
        }
        // Past the end moves to the first entry of the next usable folder. Before the start moves
        // to the last entry of the previous usable folder, wrapping to the last usable one.
        // Example: forward from the last file of the last folder finds none and falls through to
        // the first usable folder.
        if (target >= m->count) {
            for (int i = holder + 1; i < count && chosen < 0; ++i) {
                if (usable(i)) {
                    chosen = i;
                    target = firstOf(entries[static_cast<std::size_t>(i)].submenu);
                }
            }
        } else if (target < 0) {
            for (int i = holder - 1; i >= 0 && chosen < 0; --i) {
                if (usable(i)) {
                    chosen = i;
                }
            }
            for (int i = count - 1; i >= 0 && chosen < 0; --i) {
                if (usable(i)) {
                    chosen = i;
                }
            }
            if (chosen >= 0) {
                target = entries[static_cast<std::size_t>(chosen)].submenu->count - 1;
            }
        } else {
            chosen = holder;
        }
    }
    if (chosen < 0) {
        // With no holder, or no next folder, the first entry of the first usable submenu is
        // chosen. With no usable submenu nothing changes.
        for (int i = 0; i < count && chosen < 0; ++i) {
            if (usable(i)) {
                chosen = i;
                target = firstOf(entries[static_cast<std::size_t>(i)].submenu);
            }
        }
        if (chosen < 0) {
            return;
        }
    }
    ZMOptionMenu* sub = entries[static_cast<std::size_t>(chosen)].submenu;
    sub->setValue(static_cast<float>(target));
    if (hasStyle(kZMMenuKeepMarked)) {
        for (int i = 0; i < count; ++i) {
            if (ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu; m != nullptr) {
                m->markedIndex = -1;
            }
        }
        sub->markedIndex = target;
    }
    char path[kPathBufferSize];
    // Nothing is recorded or reported unless the submenu can build the path.
    if (!sub->getFilePath(path, extension.c_str())) {
        return;
    }
    steppedSubmenu = sub;
    selectedPath = path;
    selectedName = getFileNameWithoutExtension(selectedPath);
    setValue(5.f);
    report(this);
}

void ZMOptionMenu::changePresetRandom(int folderIndex, bool notify) {
    if (randomFolderValue != nullptr) {
        // A bound randomFolderValue overrides the argument.
        folderIndex = static_cast<int>(*randomFolderValue);
    }
    ZMOptionMenu* sub = nullptr;
    // A negative index picks at random among submenus with more than one entry, reseeding rand
    // from the time plus this object's address on each call.
    if (folderIndex < 0) {
        std::vector<ZMOptionMenu*> candidates;
        for (int i = 0; i < count; ++i) {
            ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu;
            if (m != nullptr && m->count > 1) {
                candidates.push_back(m);
            }
        }
        if (candidates.empty()) {
            return;
        }
        std::srand(static_cast<unsigned>(std::time(nullptr))
                   + static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(this)));
        sub = candidates[static_cast<std::size_t>(std::rand()) % candidates.size()];
    } else if (folderIndex < count) {
        sub = entries[static_cast<std::size_t>(folderIndex)].submenu;
    } else {
        // An index at or past count takes the last submenu found from entry 1 on.
        for (int i = 1; i < count; ++i) {
            if (ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu; m != nullptr) {
                sub = m;
            }
        }
    }
    if (sub == nullptr || sub->count == 0) {
        return;
    }
    const int k = std::rand() % sub->count;
    char path[kPathBufferSize];
    // The submenu's path call only gates the pick. The stored path is rebuilt below from the
    // submenu's folder and entry k.
    if (!sub->getFilePath(path, extension.c_str())) {
        return;
    }
    setValue(static_cast<float>(k));
    const std::string& name = sub->entries[static_cast<std::size_t>(k)].name;
    selectedName = name;
    // pathBuffer written by setPathBuffer ends in '/', so the name can be joined directly. The
    // extension is added when the name has none after its first character.
    selectedPath = std::string(sub->pathBuffer != nullptr ? sub->pathBuffer : "") + name;
    if (!hasExtension(name) && !extension.empty()) {
        selectedPath += "." + extension;
    }
    if (notify) {
        // When notifying, the value moves to the first valid index before the report. Otherwise it
        // stays at k.
        setValue(static_cast<float>(getFirstValidIndex()));
        report(this);
    }
}

void ZMOptionMenu::selectCallBack(int kind, int a, int b, std::string path, std::string name) {
    const int firstAfterFixed = (hasStyle(kZMMenuSavePreset) ? 1 : 0) + (hasStyle(kZMMenuLoadEntry) ? 1 : 0);
    switch (kind) {
    // Kind 0 picks entry a counted after the fixed entries, and entry b inside it when it is a
    // submenu.
    case 0: {
        const int index = getFirstValidIndex() + a;
        if (hasStyle(kZMMenuFolders)) {
            if (ZMOptionMenu* sub = getSubMenu(index)) {
                sub->setValue(static_cast<float>(b));
                char out[kPathBufferSize];
                // Samples submenus build their path without an extension, and the others use this
                // menu's extension.
                const char* ext = sub->hasStyle(kZMMenuSamples) ? "" : extension.c_str();
                if (sub->getFilePath(out, ext)) {
                    selectedPath = out;
                    selectedName = getFileNameWithoutExtension(selectedPath);
                }
            }
            setValue(static_cast<float>(firstAfterFixed + 1));
        } else if (hasStyle(kZMMenuCountSubmenus)) {
            int counted = 0;
            // The flat value counts plain entries as 1 and submenus as their size, starting after
            // the fixed entries, then adds b.
            for (int i = getFirstValidIndex(); i < index && i < count; ++i) {
                ZMOptionMenu* m = entries[static_cast<std::size_t>(i)].submenu;
                counted += m != nullptr ? m->count : 1;
            }
            setValue(static_cast<float>(b + counted));
        } else {
            setValue(static_cast<float>(index));
        }
        report(this);
        break;
    }
    case 1:
        // Kind 1 selects value 1 with a Select Folder entry and 0 without.
        setValue(hasStyle(kZMMenuSelectFolder) ? 1.f : 0.f);
        report(this);
        break;
    case 2: {
        if (pathBuffer != nullptr) {
            // The folder and extension are copied first because ScanFolder rewrites pathBuffer and
            // extension from its arguments.
            const std::string folder = pathBuffer;
            const std::string ext = extension;
            ScanFolder(folder.c_str(), ext.c_str(), -1, true);
        }
        // The editor redraws its file views at the next idle tick.
        if (frame != nullptr) {
            frame->redrawAll = true;
        }
        break;
    }
    case 3:
        // Kind 3 takes a path chosen elsewhere. An empty path leaves the selection as it was but
        // is still reported.
        if (!path.empty()) {
            selectedPath = path;
            selectedName = name;
            setValue(static_cast<float>(firstAfterFixed + 1));
        }
        report(this);
        break;
    default:
        break;
    }
}
