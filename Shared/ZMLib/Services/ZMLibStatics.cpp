#include "Shared/ZMLib/Services/ZMLibStatics.h"

#include "Shared/ZMLib/DSP/ZMSlopeTable.h"
#include "Shared/ZMLib/Effects/ZMSyncList.h"

// Every process-wide object of the library is defined in this file, in the
// order it must be built. The chord names, the note names and the scale
// table's octave positions come first: they are constant tables of the text
// utilities, complete before any object here is built.

// Key-zone handlers: their two instance lists (added with the key zones) are
// built here, ahead of their clipboard.
ZMCopyHelper s_ZMZoneHandlerDimensionalCopyHelper;

// Tempo-division lists: the library's lists with their power lists, then the
// delay and phaser lists. They read only the constant note-value table.
DefSyncListCreator defList;
ZMSyncList s_SyncList64 = createSyncList64();
ZMSyncList s_SyncListTP64 = createSyncListTP64();
ZMSyncList s_loopSizeSync = createLoopSizeSyncList();

// Slope curves: built after the tempo-division lists, freed at process exit.
ZMSlopeTableInit s_SlopeTableInit;

// Clipboards of data matrices, glide tables, button lines and the slice
// sampler.
ZMCopyHelper s_datamatrixDimensionalCopyHelper;
ZMCopyHelper s_datamatrixCopyHelper;
ZMCopyHelper s_glidetableDimensionalCopyHelper;
ZMCopyHelper s_glidetabletableCopyHelper;
ZMCopyHelper s_btnlineDimensionalCopyHelper;
ZMCopyHelper s_btnlinetableCopyHelper;
ZMCopyHelper s_slicerDimensionalCopyHelper;

// Clipboards of the step lists.
ZMCopyHelper s_listlineDimensionalCopyHelper;
ZMCopyHelper s_listlinetableCopyHelper;

// Clipboards of the XY tables and the value tables' copy slot.
ZMCopyHelper s_tableCopyHelper;
ZMCopyHelper s_tableDimensionalCopyHelper;
ZMTable* copytable = nullptr;
