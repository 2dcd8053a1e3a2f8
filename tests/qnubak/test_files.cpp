/*
 * Turns names into UTF-8 paths inside one temporary folder and writes or reads whole files there,
 * converting to wide strings where the platform functions take them.
 */
#include "test_files.h"

#include "platform/file.h"
#include "platform/text.h"

namespace qnu::test {

std::string Files::Path(std::string_view name) const {
    return WideToUtf8(m_dir.File(Utf8ToWide(name)));
}

std::string Files::Put(std::string_view name, std::string_view bytes) const {
    std::string path = Path(name);
    platform::WriteWholeFile(Utf8ToWide(path), bytes);
    return path;
}

std::string Files::Read(std::string_view name) const {
    std::string bytes;
    platform::ReadWholeFile(Utf8ToWide(Path(name)), &bytes);
    return bytes;
}

}  // namespace qnu::test
