/*
 * Passes section reads straight to GetPrivateProfileSectionW, keeping only the path between calls.
 */
#include <windows.h>

#include <memory>
#include <string>

#include "lang/section_reader.h"

namespace qnu::lang {
namespace {

// The platform's own reader; it keeps no file open between calls.
class PrivateProfileReader final : public ISectionReader {
public:
    explicit PrivateProfileReader(std::u16string_view path) : m_path(path) {}

    std::uint32_t ReadSection(std::u16string_view section, char16_t* buffer,
                              std::uint32_t size) noexcept override {
        // Must come before the try block, because the handler writes to buffer[0].
        if (buffer == nullptr || size == 0) return 0;
        // Copying the name can throw when memory runs out, and an exception leaving a noexcept
        // method would end the process.
        try {
            const std::wstring name(section.begin(), section.end());
            return GetPrivateProfileSectionW(name.c_str(), reinterpret_cast<wchar_t*>(buffer), size,
                                             reinterpret_cast<const wchar_t*>(m_path.c_str()));
        } catch (...) {
            buffer[0] = u'\0';
            return 0;
        }
    }

private:
    // An owned copy, because the API needs a terminated string.
    std::u16string m_path;
};

}  // namespace

std::unique_ptr<ISectionReader> OpenPlatformSectionReader(std::u16string_view path) {
    return std::make_unique<PrivateProfileReader>(path);
}

}  // namespace qnu::lang
