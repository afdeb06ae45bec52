// The web and local links: the addresses they hand to the document opener
// (recorded, never launched here), when they do, and the pictures they show.
#include "Shared/ZMLib/GUI/Widgets/ZMLinks.h"
#include "Platform/OS/OSDocumentOpen.h"
#include "Shared/ZMLib/Services/ZMLIB.h"
#include "tests/support/ScopedUserFolders.h"
#include "tests/support/ScopedZMLIBValues.h"
#include "tests/support/gui/StripProbes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::probeStrip;
using testsupport::spotAt;
using Requests = std::vector<std::string>;

// Each test starts and ends with an empty list of recorded open requests. The web address it
// changes is put back afterwards, since both are shared across tests.
class LinkTest : public ::testing::Test {
protected:
    // The site is read here, before any test body runs, so the destructor restores the value the
    // test found.
    LinkTest() : savedSite(ZMLIB::getWebAddress()) { OSDocumentOpen::clearRequests(); }
    ~LinkTest() override {
        ZMLIB::setWebAddress(savedSite);
        OSDocumentOpen::clearRequests();
    }
    testsupport::ScopedUserFolders folders;
    // Product values under the name "Stepcairn", the same name the local-link rows pass to
    // installFolder to build their expected manual path.
    testsupport::ScopedZMLIBValues product{"Stepcairn"};
    std::string savedSite;
};

// The rows trace the address chosen. Type 0 with an address opens that address, and with a null
// address it opens the site. Type 1 ignores any address and opens the site plus
// "/newsletter.html", with no doubled slash when the site already ends in one. Type 7 acts as type
// 0. An empty site opens nothing, though the press is still taken.
TEST_F(LinkTest, AWebLinkOpensItsAddressOnThePress) {
    struct Row {
        const char* site;
        const char* address;
        int type;
        Requests opened;
    };
    const Row rows[] = {
        {"https://example.org", "https://example.org/tour.html", 0, {"https://example.org/tour.html"}},
        {"https://example.org", nullptr, 0, {"https://example.org"}},
        {"https://example.org", "", 1, {"https://example.org/newsletter.html"}},
        {"https://example.org/", "https://other.example/", 1, {"https://example.org/newsletter.html"}},
        {"https://example.org", nullptr, 7, {"https://example.org"}},  // other types change nothing
        {"", nullptr, 0, {}},                                          // no site: nothing opens
        {"", nullptr, 1, {}},
    };
    for (const Row& r : rows) {
        // Cleared per row so each comparison sees only this row's request.
        OSDocumentOpen::clearRequests();
        ZMLIB::setWebAddress(r.site);
        ZMWebLink link(CRect(10, 10, 60, 30), nullptr, 0, nullptr, r.address);
        // Any int is cast to the type, which is how row 5 reaches a value outside 0 and 1.
        link.setType(static_cast<ZMWebLink::eWeblinkType>(r.type));
        CPoint at(30, 20);
        // The web link opens on the press itself and asks for no moves or release.
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, link.onMouseDown(at, kLButton));
        EXPECT_EQ(r.opened, OSDocumentOpen::requests()) << r.site << " type " << r.type;
    }
}

TEST_F(LinkTest, AWebLinkIgnoresClicksOutsideOrWhileHidden) {
    ZMWebLink link(CRect(10, 10, 60, 30), nullptr, 0, nullptr, "https://example.org");
    // (70, 20) lies right of the link's edge at x 60; (30, 20) lies inside.
    CPoint outside(70, 20), inside(30, 20);
    EXPECT_EQ(kMouseEventNotHandled, link.onMouseDown(outside, kLButton));
    link.setVisible(false);
    EXPECT_EQ(kMouseEventNotHandled, link.onMouseDown(inside, kLButton));
    EXPECT_TRUE(OSDocumentOpen::requests().empty());
}

// A local link only marks itself pressed on the press and opens on a release inside. A null
// folder-only path opens the install folder's "Manual/". An empty path without folder-only opens
// "Manual/Manual.htm" there. A given folder-only path is opened as given.
TEST_F(LinkTest, ALocalLinkOpensTheManualWhenReleasedOnIt) {
    struct Row {
        const char* path;
        bool folderOnly;
        std::string opened;
    };
    const std::string manual = folders.installFolder("Stepcairn") + "Manual/";
    const Row rows[] = {
        {nullptr, true, manual},
        {"", false, manual + "Manual.htm"},
        {"/usr/share/doc/stepcairn/", true, "/usr/share/doc/stepcairn/"},
    };
    for (const Row& r : rows) {
        OSDocumentOpen::clearRequests();
        ZMLocalLink link(CRect(10, 10, 60, 30), nullptr, 0, nullptr, r.path, r.folderOnly);
        CPoint at(30, 20);
        // kMouseEventHandled asks for the release that then opens the manual.
        EXPECT_EQ(kMouseEventHandled, link.onMouseDown(at, kLButton));
        EXPECT_TRUE(link.pressed);
        EXPECT_TRUE(OSDocumentOpen::requests().empty()) << "nothing opens on the press";
        EXPECT_EQ(kMouseDownEventHandledButDontNeedMovedOrUpEvents, link.onMouseUp(at, 0));
        EXPECT_EQ(Requests{r.opened}, OSDocumentOpen::requests());
    }
}

TEST_F(LinkTest, ALocalLinkReleasedOutsideOpensNothingAndShowsItsUnpressedFrame) {
    auto strip = probeStrip(4, 50, 40);
    ZMLocalLink link(CRect(10, 10, 60, 30), nullptr, 0, nullptr, nullptr, false);
    link.setBackground(strip.get());
    // Draws into a fresh white 80 x 40 image and reports which strip row lands at (20, 10), the
    // link's top edge: 0 for the first 20-row frame, 20 for the second.
    const auto shownRow = [&] {
        COffscreenContext image(nullptr, 80, 40, kWhiteCColor);
        link.draw(&image);
        return spotAt(image, 20, 10).row;
    };
    CPoint at(30, 20), away(90, 20);
    link.onMouseDown(at, kLButton);
    EXPECT_EQ(20, shownRow()) << "pressed: the second frame";
    // Cleared so the next check shows that the release itself asks for a redraw.
    link.setDirty(false);
    EXPECT_EQ(kMouseEventNotHandled, link.onMouseUp(away, 0));
    EXPECT_TRUE(link.isDirty());
    EXPECT_EQ(0, shownRow());
    EXPECT_TRUE(OSDocumentOpen::requests().empty());
    // Disabled: the press is not taken.
    link.setMouseEnabled(false);
    EXPECT_EQ(kMouseEventNotHandled, link.onMouseDown(at, kLButton));
    EXPECT_FALSE(link.pressed);
}

// shownId reports the probe id at (20, 15): 1 for the normal picture, 2 for the hover picture, and
// -1 where nothing was drawn. The web link is driven by enter, exit and setMOver, while the local
// link's hovered field is set directly.
TEST_F(LinkTest, HoveringShowsTheHoverPictureOrNothing) {
    auto normal = probeStrip(1, 50, 20), hover = probeStrip(2, 50, 20);
    const auto shownId = [](ZMControl& link) {
        COffscreenContext image(nullptr, 80, 40, kWhiteCColor);
        link.draw(&image);
        return spotAt(image, 20, 15).id;
    };
    ZMWebLink web(CRect(10, 10, 60, 30), nullptr, 0, nullptr, "https://example.org");
    web.setBackground(normal.get());
    CPoint p(20, 20);
    EXPECT_EQ(1, shownId(web));
    web.onMouseEntered(p, 0);
    // Entering without a hover picture draws neither picture, not even the normal one.
    EXPECT_EQ(-1, shownId(web)) << "no hover picture: nothing";
    web.hoverBitmap = hover.get();
    web.setDirty(false);
    web.onMouseExited(p, 0);
    // Leaving marks the link for redraw even though nothing else changed.
    EXPECT_TRUE(web.isDirty());
    web.setMOver();
    EXPECT_EQ(2, shownId(web));
    EXPECT_EQ(-1, web.showInfoAt) << "no hover information";

    ZMLocalLink local(CRect(10, 10, 60, 30), nullptr, 0, nullptr, "/tmp/", true);
    local.setBackground(normal.get());
    local.hoverBitmap = hover.get();
    EXPECT_EQ(1, shownId(local));
    // Setting hovered by hand is enough for the local link to draw the hover picture.
    local.hovered = 1;
    EXPECT_EQ(2, shownId(local));
}

}  // namespace
