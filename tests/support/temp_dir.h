// A fresh folder for one test, removed with its files afterwards; and paths of
// the source tree's fixtures. Paths are UTF-16 with the platform's separator.
#pragma once

#include <string>

namespace qnu::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::u16string& Path() const { return m_path; }
    // Path() + separator + name.
    std::u16string File(std::u16string_view name) const;

private:
    std::u16string m_path;
};

// The separator of the platform ("\\" on Windows, "/" natively).
std::u16string_view Separator();
// QNU_SOURCE_DIR + "/" + relative (relative written with "/").
std::u16string SourcePath(std::string_view relative);

}  // namespace qnu::test
