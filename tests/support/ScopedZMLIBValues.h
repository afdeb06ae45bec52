#pragma once
// Sets the library-wide application name and preset version for one test
// and restores the previous values afterwards.
#include "Shared/ZMLib/Services/ZMLIB.h"

#include <cstdint>
#include <string>

namespace testsupport {

class ScopedZMLIBValues {
public:
    explicit ScopedZMLIBValues(std::string applicationName, std::int32_t presetVersion = 15)
        : name_(ZMLIB::applicationName),
          version_(ZMLIB::presetversion) {
        ZMLIB::setApplicationName(std::move(applicationName));
        ZMLIB::setPresetVersion(presetVersion);
    }
    ~ScopedZMLIBValues() {
        ZMLIB::setApplicationName(name_);
        ZMLIB::setPresetVersion(version_);
    }
    ScopedZMLIBValues(const ScopedZMLIBValues&) = delete;
    ScopedZMLIBValues& operator=(const ScopedZMLIBValues&) = delete;

private:
    std::string name_;
    std::int32_t version_;
};

}  // namespace testsupport
