#pragma once
// The editor's pictures: one table of bitmaps per process, shared by every
// open editor window of every plug-in instance. The first reference creates
// all of them without reading a file (late flag 2) and reads only the four
// that an open window draws at once; the last reference deletes them.
//
// The table owns its bitmaps outright: they are deleted here, never through
// the views' reference counting, so every view that remembers one must be
// gone before the last release.
//
// Threads: main thread only (editor open, close and destruction).
#include "Stepcairn/Plugin/Editor/ZMBitmapManifest.h"

namespace VSTGUI {
class CBitmap;
}

class ZMBitmapFactory {
public:
    // The bitmaps read when the table is created, in this order: the editor
    // background, the step grid's row strip, the mix knob's strip and the
    // random dialog's divider tile.
    static constexpr int kForcedLoads[] = {1002, 1063, 1167, 1012};

    // [main] Takes one reference, creating the table with the first.
    static void addRef();
    // [main] Drops one reference, deleting every bitmap with the last.
    static void release();
    // [main] The open references (0 while the table is empty).
    static int references();
    // [main] The bitmap of number id (1000 to 1395), or null for any other
    // number or while the table is empty.
    static VSTGUI::CBitmap* get(int id);
    // [main] The table's kZMPictureCount entries, for the frame to keep.
    static VSTGUI::CBitmap** table();
};
