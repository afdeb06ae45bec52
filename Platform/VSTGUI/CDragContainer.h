#pragma once
// What is dragged into a view: a list of items, each a file path or a text,
// read in turn with first and next.
#include "Platform/VSTGUI/CBaseObject.h"

#include <string>
#include <utility>
#include <vector>

namespace VSTGUI {

class CDragContainer : public CBaseObject {
public:
    enum Type { kFile = 0, kText, kUnicodeText, kUnknown = -1, kError = -2 };

    // [main] Appends an item.
    void addItem(Type type, std::string data) { items.emplace_back(type, std::move(data)); }

    // [main] The first item's bytes (a path or a text, zero-terminated), its
    // size without the terminator and its type; null without items.
    const void* first(long& size, long& type) {
        iterator = 0;
        return next(size, type);
    }
    // [main] The item after the one last read; null after the last.
    const void* next(long& size, long& type) {
        if (iterator >= items.size()) {
            size = 0;
            type = kError;
            return nullptr;
        }
        const auto& item = items[iterator++];
        size = static_cast<long>(item.second.size());
        type = item.first;
        return item.second.c_str();
    }
    // [main] The type of item index, kError out of range.
    long getType(long index) const {
        return index >= 0 && static_cast<size_t>(index) < items.size() ? items[static_cast<size_t>(index)].first
                                                                       : kError;
    }
    long getCount() const { return static_cast<long>(items.size()); }

private:
    std::vector<std::pair<Type, std::string>> items;
    size_t iterator = 0;
};

}  // namespace VSTGUI
