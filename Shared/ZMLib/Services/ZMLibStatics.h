#pragma once
// Process-wide objects of the library. They are built once when the library
// is loaded, before any plug-in instance exists, in the order of
// ZMLibStatics.cpp, and destroyed in reverse order when it is unloaded.
// The clipboards are used on the main thread only.
#include "Shared/ZMLib/DSP/ZMSlopeTable.h"
#include "Shared/ZMLib/Services/ZMCopyHelper.h"

// Clipboards of the library's grid models, one per family and copy kind.
extern ZMCopyHelper s_ZMZoneHandlerDimensionalCopyHelper;
extern ZMCopyHelper s_datamatrixDimensionalCopyHelper;
extern ZMCopyHelper s_datamatrixCopyHelper;
extern ZMCopyHelper s_glidetableDimensionalCopyHelper;
extern ZMCopyHelper s_glidetabletableCopyHelper;
extern ZMCopyHelper s_btnlineDimensionalCopyHelper;
extern ZMCopyHelper s_btnlinetableCopyHelper;
extern ZMCopyHelper s_slicerDimensionalCopyHelper;

// The tempo-division lists defined in ZMLibStatics.cpp are declared with
// their type in Shared/ZMLib/Effects/ZMSyncList.h.

// Builds the slope curves (initSlopeTable) and frees them at exit.
extern ZMSlopeTableInit s_SlopeTableInit;

// Clipboards of the step lists.
extern ZMCopyHelper s_listlineDimensionalCopyHelper;
extern ZMCopyHelper s_listlinetableCopyHelper;

// Clipboards of the XY tables, and the value tables' copy slot: the table
// copied last (a table empties it when it is destroyed).
class ZMTable;
extern ZMCopyHelper s_tableCopyHelper;
extern ZMCopyHelper s_tableDimensionalCopyHelper;
extern ZMTable* copytable;
