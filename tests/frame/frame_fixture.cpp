/*
 * Writes a test's language file as UTF-16 with a byte order mark, each unit low byte first, under
 * its four-digit hexadecimal name: language 0x409 goes to 0409.DAT.
 */
#include "frame_fixture.h"

#include "platform/file.h"

namespace qnu::frame::test {

void WriteLanguageFile(const std::u16string& folder, int language, std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>(c >> 8));
    }
    const std::u16string path = folder + u"\\" + FormatWide(u"%04X.DAT", language);
    platform::File file = platform::File::Create(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
}

}  // namespace qnu::frame::test
