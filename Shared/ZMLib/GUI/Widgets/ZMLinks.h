#pragma once
// Picture links that hand an address to the desktop's document opener: a
// web link opens on the press, a local link (by default the product's
// manual) when the press is released on it. Neither tells a listener.
#include "Shared/ZMLib/GUI/Core/ZMControl.h"

#include <string>

class ZMWebLink : public ZMControl {
public:
    enum eWeblinkType : int {
        kWeblinkSite = 0,
        kWeblinkNewsletter = 1,
    };

    // [main] A null or empty address takes the library's web site
    // (ZMLIB::getWebAddress); an empty one opens nothing.
    ZMWebLink(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* address);

    // [main] Type 1: the site's newsletter page; others change nothing.
    void setType(eWeblinkType type);
    // [main] Hovered; redrawn when there is a hover picture.
    void setMOver();
    // [main] The background picture, or the hover picture while hovered.
    void draw(CDrawContext* context) override;
    // [main] Inside the rect of a visible link: the address is opened, no
    // move or up events wanted.
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Hovered on and off, without hover information.
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    // [any] The newsletter page of a site ("" for no site).
    static std::string newsletterAddress(const std::string& site);

    CBitmap* hoverBitmap = nullptr;  // not owned
    std::string address;
    bool hovered = false;
};

class ZMLocalLink : public ZMControl {
public:
    // [main] A null or empty path takes the manual: the install folder's
    // "Manual/", plus "Manual.htm" unless folderOnly.
    ZMLocalLink(CRect size, CControlListener* listener, int tag, ZMFrame* frame, const char* path, bool folderOnly);

    // [main] Two-frame pictures, the second while pressed; the hover picture
    // while hovered.
    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    // [main] Released inside a visible link: the address is opened.
    CMouseEventResult onMouseUp(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const long& buttons) override;

    // [main] The manual of the running product ("" when there is no install folder).
    static std::string manualAddress(bool folderOnly);

    CBitmap* hoverBitmap = nullptr;  // not owned
    std::string address;
    int hovered = 0;  // set by the owner
    bool pressed = false;
};
