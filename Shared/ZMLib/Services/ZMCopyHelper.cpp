/*
 * Keeps owned clones of models, at most one per key of each kind. doCopy and doDimensionalCopy
 * both go through store, which clones the model, deletes every older clone with the same id of
 * that kind, records the range on the new clone and appends it. The find methods scan the same
 * list by either id, and clear, also run by the destructor, deletes every clone.
 */
#include "Shared/ZMLib/Services/ZMCopyHelper.h"

#include "Shared/ZMLib/Services/ZMInitInterface.h"

ZMCopyHelper::~ZMCopyHelper() {
    clear();
}

void ZMCopyHelper::doDimensionalCopy(ZMInitInterface* model, unsigned long from, unsigned long to) {
    store(Key::Dimensional, model, from, to);
}

void ZMCopyHelper::doCopy(ZMInitInterface* model, unsigned long from, unsigned long to) {
    store(Key::Copy, model, from, to);
}

std::int64_t ZMCopyHelper::keyOf(Key key, const ZMInitInterface* model) {
    return key == Key::Copy ? model->copyId : model->dimensionalCopyId;
}

void ZMCopyHelper::store(Key key, ZMInitInterface* model, unsigned long from, unsigned long to) {
    if (!model)
        return;
    // The clone is taken before the old entry goes, so that copying a clone
    // that is itself on this clipboard reads a live object.
    ZMInitInterface* clone = model->createClone();
    const std::int64_t id = keyOf(key, model);
    for (auto it = clones.begin(); it != clones.end();) {
        // A stored clone is deleted when its id of this kind equals the model's. The new clone is
        // excluded by pointer in case createClone handed back an object already on the list.
        if (keyOf(key, *it) == id && *it != clone) {
            delete *it;
            it = clones.erase(it);
        } else {
            ++it;
        }
    }
    // A null clone still removes the old entry, so that key ends up with no clone at all.
    if (!clone)
        return;
    clone->copiedFrom = from;
    clone->copiedTo = to;
    clones.push_back(clone);
}

ZMInitInterface* ZMCopyHelper::findCopy(std::int64_t copyId) const {
    for (ZMInitInterface* c : clones)
        if (c->copyId == copyId)
            return c;
    return nullptr;
}

ZMInitInterface* ZMCopyHelper::findDimensionalCopy(std::int64_t dimensionalCopyId) const {
    for (ZMInitInterface* c : clones)
        if (c->dimensionalCopyId == dimensionalCopyId)
            return c;
    return nullptr;
}

void ZMCopyHelper::clear() {
    for (ZMInitInterface* c : clones)
        delete c;
    clones.clear();
}
