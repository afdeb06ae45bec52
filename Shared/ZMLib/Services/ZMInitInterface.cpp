/*
 * Gives every grid operation an empty default, so a model overrides only the ones it supports.
 * Both copy ids start at kNoCopyId and the recorded range at 0.
 */
#include "Shared/ZMLib/Services/ZMInitInterface.h"

ZMInitInterface::ZMInitInterface(unsigned long initLayerArg)
    : initLayer(initLayerArg),
      copyId(kNoCopyId),
      dimensionalCopyId(kNoCopyId),
      copiedFrom(0),
      copiedTo(0) {}

ZMInitInterface::~ZMInitInterface() = default;

void ZMInitInterface::doFullInit() {}
void ZMInitInterface::doDimensionalInit() {}
void ZMInitInterface::doDimensionalCopy(unsigned long, unsigned long) {}
void ZMInitInterface::doDimensionalPaste(unsigned long, unsigned long) {}
void ZMInitInterface::doDimensionalRandomize() {}
void ZMInitInterface::doDimensionalLeftShift(unsigned long, unsigned long) {}
void ZMInitInterface::doDimensionalRightShift(unsigned long, unsigned long) {}
void ZMInitInterface::doDimensionalMutate() {}
void ZMInitInterface::doDimensionalMorphReset() {}

void ZMInitInterface::setInitLayer(unsigned long layer) {
    initLayer = layer;
}

// Without an override no clone is made, so a clipboard's store removes the old entry for the key
// and adds nothing.
ZMInitInterface* ZMInitInterface::createClone() {
    return nullptr;
}
