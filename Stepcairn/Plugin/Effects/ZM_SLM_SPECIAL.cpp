#include "Stepcairn/Plugin/Effects/ZM_SLM_SPECIAL.h"

namespace {

bool validKey(int index) {
    return index >= 0 && index < ZM_SLM_SPECIAL::kNumAttributeKeys;
}

} // namespace

void ZM_SLM_SPECIAL::resetModes() {
    for (ZMParamMotion& m : motions)
        m.mode = kMotionStatic;
}

void ZM_SLM_SPECIAL::resetAttributes() {
    for (std::optional<int>& a : attributes)
        if (a)
            *a = 0;
}

void ZM_SLM_SPECIAL::setAttribute(int index, int value) {
    if (validKey(index))
        attributes[static_cast<std::size_t>(index)] = value;
}

int ZM_SLM_SPECIAL::getAttribute(int index) {
    if (!validKey(index))
        return 0;
    std::optional<int>& a = attributes[static_cast<std::size_t>(index)];
    if (!a)
        a = 0;
    return *a;
}

bool ZM_SLM_SPECIAL::hasAttribute(int index) const {
    return validKey(index) && attributes[static_cast<std::size_t>(index)].has_value();
}

std::optional<int> ZM_SLM_SPECIAL::findAttribute(int index) const {
    if (!validKey(index))
        return std::nullopt;
    return attributes[static_cast<std::size_t>(index)];
}

void ZM_SLM_SPECIAL::removeAttribute(int index) {
    if (validKey(index))
        attributes[static_cast<std::size_t>(index)].reset();
}

void ZM_SLM_SPECIAL::clearAttributes() {
    for (std::optional<int>& a : attributes)
        a.reset();
}
