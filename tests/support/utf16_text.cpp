/*
 * Writes a language file named by four upper-case hexadecimal digits: language 0x409 becomes
 * 0409.DAT.
 */
#include "support/utf16_text.h"

#include <gtest/gtest.h>

#include "platform/file.h"
#include "platform/text.h"

namespace qnu::test {

void WriteLanguageFile(const std::u16string& folder, int language, std::u16string_view text) {
    const std::u16string path = folder + u"\\" + FormatWide(u"%04X.DAT", language);
    // A failed write leaves this function, not the calling test.
    ASSERT_TRUE(platform::WriteWholeFile(path, Utf16Le(text)));
}

}  // namespace qnu::test
