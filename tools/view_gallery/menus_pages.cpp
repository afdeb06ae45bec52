// The option menu's page: a closed menu showing its choice and the same
// menu open, with a title, a submenu entry and the pointer over a row.
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"
#include "tools/view_gallery/Gallery.h"

namespace {

CFontDesc& menuFont() {
    static CFontDesc font("NettoOffc", 15);
    return font;
}

void optionMenuPage(GalleryStage& stage) {
    // Both menus are built the same way, so the closed and open menus differ only in the open call
    // that follows.
    const auto make = [&](CCoord x, CCoord y, const char* title) {
        auto* menu = stage.add(new ZMOptionMenu(CRect(x, y, x + 120, y + 20), nullptr, 0, stage.frame, title,
                                                kZMMenuShowCurrent | kZMMenuHighlightFill));
        menu->font = &menuFont();
        menu->fontSize = 15;
        menu->fontColour = CColor{230, 232, 236, 255};
        menu->backgroundColour = CColor{30, 33, 38, 255};
        menu->listFillColour = CColor{36, 40, 46, 255};
        menu->highlightColour = CColor{236, 204, 120, 255};
        menu->hoverTextColour = CColor{30, 33, 38, 255};
        menu->closedTextColour = CColor{230, 232, 236, 255};
        menu->addEntry("Tempo", -1, true);
        for (const char* name : {"1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"}) {
            menu->addEntry(name);
        }
        // The submenu is created with the menu as its parent and an empty rect. It becomes the
        // "Shorter" entry.
        auto* more = new ZMOptionMenu(CRect(), menu, 0, stage.frame, nullptr, 0);
        more->font = &menuFont();
        more->fontSize = 15;
        for (const char* name : {"1/64", "1/128"}) {
            more->addEntry(name);
        }
        menu->addEntry(more, "Shorter");
        menu->setValue(4.f);
        return menu;
    };
    stage.caption(CRect(10, 6, 150, 20), "closed, showing its choice");
    // This menu is never opened, so it draws only its closed face with the current choice.
    make(10, 24, nullptr);
    stage.caption(CRect(170, 6, 330, 20), "open, pointer on row 3");
    ZMOptionMenu* open = make(170, 24, nullptr);
    // y 46 is just below the menu, which spans y 24 to 44.
    CPoint at(170, 46);
    open->open(nullptr, at);
    // The pointer goes 10 px right of and 4 px below the top-left corner of row 3, so it falls
    // inside that row.
    const CRect row = open->rowRect(3);
    stage.hover(row.left + 10, row.top + 4);
    stage.tick();
}
const GalleryRegistration optionMenuRegistration{"ZMOptionMenu", 340, 230, optionMenuPage};

}  // namespace
