/*
 * Gives a test its own folder under the system's temporary directory and removes it on
 * destruction, and builds UTF-16 paths inside that folder or the source tree.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <string>

#include "platform/text.h"

namespace qnu::test {
namespace {
// Keeps names within one process distinct even when the random part repeats.
std::atomic<int> g_counter{0};

std::filesystem::path FromWide(std::u16string_view w) {
    return std::filesystem::path(std::u16string(w));
}
}  // namespace

TempDir::TempDir() {
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("qnu_test_" + std::to_string(std::random_device{}() & 0xFFFFFF) + "_" +
                                 std::to_string(g_counter++));
        std::error_code ec;
        // False for a name that already exists, so a folder left by or belonging to another
        // process is not taken over; the loop draws another name.
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate.u16string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // With the error_code overload a file that cannot be deleted raises no exception from the
    // destructor.
    std::filesystem::remove_all(FromWide(m_path), ec);
}

std::u16string TempDir::File(std::u16string_view name) const {
    std::u16string p = m_path;
    p += Separator();
    p += name;
    return p;
}

std::u16string_view Separator() {
#if defined(_WIN32)
    return u"\\";
#else
    return u"/";
#endif
}

std::u16string SourcePath(std::string_view relative) {
#if defined(_WIN32)
    // Wine maps the build machine's root to drive Z:.
    std::u16string p = u"Z:" + Utf8ToWide(QNU_SOURCE_DIR);
#else
    std::u16string p = Utf8ToWide(QNU_SOURCE_DIR);
#endif
    p += u"/";
    p += Utf8ToWide(relative);
#if defined(_WIN32)
    for (auto& c : p)
        if (c == u'/') c = u'\\';
#endif
    return p;
}

}  // namespace qnu::test
