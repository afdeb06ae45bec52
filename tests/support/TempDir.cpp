/*
 * Makes a uniquely named folder under the system temporary folder and removes it recursively on
 * destruction. The free helpers read and write whole files. The word helpers go through the byte
 * helpers, copying words in the machine's own byte order.
 */
#include "tests/support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace testsupport {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "stepcairn-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    path_ = buf.data();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const {
    return path_ + "/" + name;
}

std::vector<std::string> TempDir::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_))
        names.push_back(e.path().filename().string());
    // directory_iterator gives no set order, so the names are sorted to make results comparable.
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<unsigned char> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing or unreadable file gives an empty vector, since the failed stream yields no
    // characters.
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
}

std::vector<std::uint32_t> readFileWords(const std::string& path) {
    const auto bytes = readFileBytes(path);
    // Integer division drops the tail: 10 bytes give 2 words, and the last 2 bytes are ignored.
    std::vector<std::uint32_t> words(bytes.size() / 4);
    // The empty check keeps memcpy away from the data pointers of empty vectors.
    if (!words.empty())
        std::memcpy(words.data(), bytes.data(), words.size() * 4);
    return words;
}

void writeFileWords(const std::string& path, const std::vector<std::uint32_t>& words) {
    std::vector<unsigned char> bytes(words.size() * 4);
    // With no words the file is still written, truncated to zero bytes.
    if (!words.empty())
        std::memcpy(bytes.data(), words.data(), bytes.size());
    writeFileBytes(path, bytes);
}

bool fileExists(const std::string& path) {
    std::error_code ec;
    // The error_code form answers false instead of throwing when the path cannot be checked.
    return std::filesystem::exists(path, ec);
}

}  // namespace testsupport
