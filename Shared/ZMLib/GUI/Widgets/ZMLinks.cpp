/*
 * Picture controls that pass an address to OSDocumentOpen::open when clicked. ZMWebLink takes the
 * library web address when none is given, can be switched to the newsletter page, swaps to its
 * hover picture between enter and exit, and opens on the press. ZMLocalLink defaults to the manual
 * under the install folder, draws the second frame of its picture strip while pressed, and opens
 * only when the button is released over a visible link.
 */
#include "Shared/ZMLib/GUI/Widgets/ZMLinks.h"

#include "Platform/OS/OSDocumentOpen.h"
#include "Shared/ZMLib/Preferences/ZMContentFolder.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

namespace {

// True only for a non-null, non-empty string, so both null and "" fall back to a default address.
bool given(const char* text) {
    return text != nullptr && text[0] != '\0';
}

}  // namespace

// ---- ZMWebLink.

ZMWebLink::ZMWebLink(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* address)
    : ZMControl(size, listener, tag, frame),
      address(given(address) ? address : ZMLIB::getWebAddress()) {}

std::string ZMWebLink::newsletterAddress(const std::string& site) {
    if (site.empty()) {
        return site;
    }
    // Exactly one slash separates site and page: "abc" and "abc/" both give "abc/newsletter.html".
    return site + (site.back() == '/' ? "" : "/") + "newsletter.html";
}

void ZMWebLink::setType(eWeblinkType type) {
    // Any other type keeps the current address, including one given to the constructor.
    if (type == kWeblinkNewsletter) {
        address = newsletterAddress(ZMLIB::getWebAddress());
    }
}

void ZMWebLink::setMOver() {
    hovered = true;
    if (hoverBitmap != nullptr) {
        setDirty(true);
    }
}

void ZMWebLink::draw(CDrawContext* context) {
    if (isVisible()) {
        CBitmap* picture = hovered ? hoverBitmap : background;
        if (picture != nullptr) {
            picture->draw(context, size, CPoint(0, 0));
        }
    }
    // Cleared even when the link is invisible, so a hidden link does not stay marked for
    // redrawing.
    setDirty(false);
}

CMouseEventResult ZMWebLink::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    if (!isVisible() || !size.pointInsideWithEdges(where)) {
        return kMouseEventNotHandled;
    }
    OSDocumentOpen::open(address);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ZMWebLink::onMouseEntered(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    setMOver();
    return kMouseEventHandled;
}

CMouseEventResult ZMWebLink::onMouseExited(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    hovered = false;
    if (hoverBitmap != nullptr) {
        setDirty(true);
    }
    return kMouseEventHandled;
}

// ---- ZMLocalLink.

std::string ZMLocalLink::manualAddress(bool folderOnly) {
    const std::string install = ZMInstallFolder(ZMLIB::getApplicationName());
    if (install.empty()) {
        return install;
    }
    // The parts are joined with no separator added: an install folder "X/" gives
    // "X/Manual/Manual.htm", or "X/Manual/" with folderOnly.
    return install + "Manual/" + (folderOnly ? "" : "Manual.htm");
}

ZMLocalLink::ZMLocalLink(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* path,
                         bool folderOnly)
    : ZMControl(size, listener, tag, frame),
      address(given(path) ? std::string(path) : manualAddress(folderOnly)) {}

void ZMLocalLink::draw(CDrawContext* context) {
    if (isVisible()) {
        CBitmap* picture = hovered != 0 ? hoverBitmap : background;
        if (picture != nullptr) {
            // The picture is a vertical strip of frames of the control's height; while pressed the
            // source starts one height down, at the second frame.
            picture->draw(context, size, CPoint(0, pressed ? size.height() : 0));
        }
    }
    setDirty(false);
}

CMouseEventResult ZMLocalLink::onMouseDown(CPoint& where, const long& buttons) {
    (void)buttons;
    // Unlike the web link, a press is accepted on an invisible link as long as the mouse is
    // enabled.
    if (!size.pointInsideWithEdges(where) || !getMouseEnabled()) {
        return kMouseEventNotHandled;
    }
    pressed = true;
    setDirty(true);
    return kMouseEventHandled;
}

CMouseEventResult ZMLocalLink::onMouseUp(CPoint& where, const long& buttons) {
    (void)buttons;
    // Pressed is cleared wherever the release lands, so dragging off and releasing restores the
    // normal frame without opening anything.
    pressed = false;
    setDirty(true);
    if (!isVisible() || !size.pointInsideWithEdges(where)) {
        return kMouseEventNotHandled;
    }
    OSDocumentOpen::open(address);
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

CMouseEventResult ZMLocalLink::onMouseMoved(CPoint& where, const long& buttons) {
    (void)where;
    (void)buttons;
    return kMouseEventHandled;
}
