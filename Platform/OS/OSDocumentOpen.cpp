#include "Platform/OS/OSDocumentOpen.h"

namespace {

std::vector<std::string>& requestList() {
    static std::vector<std::string> list;
    return list;
}

}  // namespace

bool OSDocumentOpen::open(const std::string& path) {
    if (path.empty())
        return false;
    requestList().push_back(path);
    return true;
}

const std::vector<std::string>& OSDocumentOpen::requests() {
    return requestList();
}

void OSDocumentOpen::clearRequests() {
    requestList().clear();
}
