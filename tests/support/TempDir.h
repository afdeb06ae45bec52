#pragma once
// A fresh folder for file tests, removed with everything in it at the end,
// and small helpers to read and write whole files.
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // path()/name
    std::string file(const std::string& name) const;
    // Names of the entries of the folder, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
};

std::vector<unsigned char> readFileBytes(const std::string& path);
void writeFileBytes(const std::string& path, const std::vector<unsigned char>& bytes);
// The file's content as little-endian 32-bit words (a trailing partial word is dropped).
std::vector<std::uint32_t> readFileWords(const std::string& path);
void writeFileWords(const std::string& path, const std::vector<std::uint32_t>& words);
bool fileExists(const std::string& path);

}  // namespace testsupport
