#include "Shared/ZMLib/Services/ZMLibStatics.h"

#include "Shared/ZMLib/DSP/ZMSlopeTable.h"

// Every process-wide object of the library is defined in this file, in the
// order it must be built. The chord names, the note names and the scale
// table's octave positions come first: they are constant tables of the text
// utilities, complete before any object here is built.

// Key-zone handlers: their two instance lists (added with the key zones) are
// built here, ahead of their clipboard.
ZMCopyHelper s_ZMZoneHandlerDimensionalCopyHelper;

// Tempo-division lists and the slope tables of the tempo-sync lists are
// built here, after the scale tables and before the remaining clipboards
// (added with the tempo-sync lists and the filter slopes).

// Slope curves: built here, freed at process exit.
ZMSlopeTableInit s_SlopeTableInit;

// Clipboards of data matrices, glide tables and the slice sampler.
ZMCopyHelper s_datamatrixDimensionalCopyHelper;
ZMCopyHelper s_datamatrixCopyHelper;
ZMCopyHelper s_glidetableDimensionalCopyHelper;
ZMCopyHelper s_glidetabletableCopyHelper;
ZMCopyHelper s_slicerDimensionalCopyHelper;

// Clipboards of the step lists.
ZMCopyHelper s_listlineDimensionalCopyHelper;
ZMCopyHelper s_listlinetableCopyHelper;
