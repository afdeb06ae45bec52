#pragma once
// A control listener for the widget tests that logs every notification as
// "changed <value> tag <tag>", "begin" and "end", in order.
#include "Platform/VSTGUI/CControl.h"

#include <cstdio>
#include <string>
#include <vector>

namespace testsupport {

class ListenerLog : public CControlListener {
public:
    void valueChanged(CControl* control) override {
        char line[64];
        std::snprintf(line, sizeof line, "changed %g tag %ld", static_cast<double>(control->getValue()),
                      control->getTag());
        log.emplace_back(line);
        ++changes;
    }
    void controlBeginEdit(CControl*) override { log.emplace_back("begin"); }
    void controlEndEdit(CControl*) override { log.emplace_back("end"); }

    std::vector<std::string> log;
    int changes = 0;
};

}  // namespace testsupport
