// Reading one section of a language resource file (an INI-format text file).
//
// The language manager reads sections only through ISectionReader, whose
// contract is that of the platform's private-profile reader
// (GetPrivateProfileSectionW): the section's lines go into the caller's buffer
// as NUL-terminated strings followed by one more NUL. So the manager's
// buffer-growing logic is the same code on every target and can be driven by
// a fake reader in tests.
//
// On Windows the platform reader is GetPrivateProfileSectionW itself; natively
// it is ProfileFile (profile_file.h), which returns the same lines for the same
// file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace qnu::lang {

class ISectionReader {
public:
    virtual ~ISectionReader() = default;

    // Copies every line of the first section named `section` (compared
    // ignoring letter case) into `buffer` of `size` characters. Returns the
    // number of characters written before the final NUL; 0 when the section is
    // missing or empty; size - 2 when the lines did not fit (the last one is
    // cut and followed by two NULs).
    virtual std::uint32_t ReadSection(std::u16string_view section, char16_t* buffer,
                                      std::uint32_t size) noexcept = 0;
};

// Opens a reader for the file at `path`, for the duration of one loading. A
// file that cannot be read gives a reader without sections; never null.
using SectionReaderFactory = std::function<std::unique_ptr<ISectionReader>(std::u16string_view path)>;

// The platform's reader: GetPrivateProfileSectionW on Windows, ProfileFile natively.
std::unique_ptr<ISectionReader> OpenPlatformSectionReader(std::u16string_view path);

}  // namespace qnu::lang
