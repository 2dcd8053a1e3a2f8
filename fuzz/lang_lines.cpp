// Arbitrary bytes as a language resource file: our private-profile reader, the
// line rules and the language manager must neither crash nor overrun, and the
// reader must keep its buffer contract.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "lang/lang_lines.h"
#include "lang/lang_res_mgr.h"
#include "lang/profile_file.h"
#include "platform/file.h"

namespace {

using namespace qnu::lang;

// SelectLanguageFile wants a file that exists; the reader ignores it and reads
// the input.
const std::u16string& Folder() {
    static const std::u16string folder = [] {
        std::string dir = "/tmp/qnu_fuzz_lang_" + std::to_string(static_cast<long>(getpid()));
        std::u16string wide(dir.begin(), dir.end());
        qnu::platform::CreateDirectoryOne(wide);
        qnu::platform::WriteWholeFile(wide + u"/0409.DAT", "");
        return wide;
    }();
    return folder;
}

void CheckContract(ProfileFile& file, std::u16string_view section) {
    for (std::uint32_t size : {2u, 3u, 17u, 1024u}) {
        std::vector<char16_t> buffer(size + 1, 0xCCCC);
        std::uint32_t n = file.ReadSection(section, buffer.data(), size);
        if (n > size - 2 || buffer[n] != u'\0' || buffer[size] != 0xCCCC) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ProfileFile file = ProfileFile::Parse(bytes);

    // The reader: every section the file names, and some it may not.
    for (const ProfileFile::Section& section : file.Sections()) {
        CheckContract(file, section.name);
        for (const ProfileFile::Line& line : section.lines) {
            std::u16string text = line.key + u"=" + line.value;
            for (LangKind kind :
                 {LangKind::String, LangKind::Caption, LangKind::ComboItem, LangKind::ListColumn}) {
                LangLine parsed = ParseLangLine(kind, text);
                (void)ParseCommonReference(parsed.text);
                (void)ApplyLangEscapes(parsed.text);
            }
            for (std::u16string_view field : SplitLangFields(line.value)) (void)ReadLangNumber(field);
        }
    }
    CheckContract(file, u"P_MSG");

    // The manager on the same file, with the prefix P.
    CLangResMgr mgr([&file](std::u16string_view) { return std::make_unique<ProfileFile>(file); });
    if (mgr.SelectLanguageFile(Folder(), 0x0409, 0x0409) != kLangPreferredFound) std::abort();
    (void)mgr.LoadSections(u"P");
    std::u16string text;
    for (const auto& [id, entry] : mgr.Table(LangTable::Message)) {
        (void)mgr.GetText(LangTable::Message, id, text);
        mgr.GetMessageBlock(id, text);
    }
    return 0;
}
