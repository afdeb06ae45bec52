/*
 * Prepares a new user's product files: starts the library with the same app values the instance
 * constructor uses, then writes only the missing factory presets.
 */
#include "Shared/AAXWrapper/ZODIRWrapperContent.h"

#include "Shared/AAXWrapper/ZODIRWrapperParameters.h"
#include "Shared/ZMLib/Services/ZMLIB.h"

ZMFactoryPresetsResult ZODIRWriteFactoryContent() {
    ZMAppData appData{ZODIRWrapperParameters::kAppVersion, ZODIRWrapperParameters::kAppPresetVersion,
                      ZODIRWrapperParameters::kAppName};
    ZMLIB::init(appData, ZMLIB::kCompiledVersion, true);
    return writeMissingFactoryPresets();
}
