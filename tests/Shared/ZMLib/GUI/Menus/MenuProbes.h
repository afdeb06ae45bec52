#pragma once
// Helpers of the option menu tests: a listener that logs what reaches it and
// a step button that reports a tag and a value.
#include "Shared/ZMLib/GUI/Menus/ZMOptionMenu.h"

#include <functional>
#include <string>
#include <vector>

namespace menutest {

struct Report {
    CControl* control;
    float value;
};

struct Listener : CControlListener {
    void valueChanged(CControl* control) override {
        reports.push_back({control, control->getValue()});
        if (onReport) {
            onReport(control);
        }
    }
    std::vector<Report> reports;
    std::function<void(CControl*)> onReport;
};

// A control that reports to the menu with its own tag and value.
struct Button : CControl {
    Button(long tag, float v) : CControl(CRect(), nullptr, tag) { value = v; }
};

inline void addAll(ZMOptionMenu& menu, std::initializer_list<const char*> names) {
    for (const char* n : names) {
        menu.addEntry(n);
    }
}

}  // namespace menutest
