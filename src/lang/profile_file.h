// Our own private-profile (INI) reader: the sections of one file, parsed once,
// handed out with GetPrivateProfileSectionW's contract (section_reader.h).
// It is the native platform reader of the language manager and is compared
// with GetPrivateProfileSectionW line by line under Wine.
//
// Rules, as the platform reader applies them:
// - Encoding: a file beginning EF BB BF is UTF-8, FF FE UTF-16LE, FE FF
//   UTF-16BE; any other file is read in the ANSI code page, here always
//   Windows-1252 (the code page of the English Windows the files come with; the
//   five bytes 1252 leaves undefined stand for U+0081, U+008D, U+008F, U+0090,
//   U+009D). Malformed UTF-8 becomes U+FFFD; a UTF-16 file of odd length loses
//   its last byte.
// - Lines end at CR or LF (any run of them); blanks (TAB, LF, VT, FF, CR, SPACE
//   and ^Z) around a line, around a section name and around the first "=" do not
//   count; empty lines are dropped.
// - "[" starts a section header up to the last "]" of the line; without "]" the
//   line is an ordinary line. Lines before the first header belong to a section
//   without name.
// - An ordinary line is a key, and a value after its first "="; a line without
//   "=" is returned as it stands. Of several lines in a row with an empty key
//   (lines "=..."), only the first is kept. Lines whose key begins with ";" are
//   comments and are not returned.
// - Section names compare ignoring letter case; of several sections with one
//   name only the first is ever read.
// - A NUL inside a key or value ends that key or value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "lang/section_reader.h"

namespace qnu::lang {

class ProfileFile final : public ISectionReader {
public:
    // Files larger than this are not read (no sections): a language file is a
    // few hundred kilobytes, and a hostile one must not take the memory.
    static constexpr std::uint64_t kMaxFileBytes = 16u * 1024 * 1024;

    ProfileFile() = default;

    // Parses the bytes of a whole file.
    static ProfileFile Parse(std::string_view bytes);
    // Reads and parses the file at `path`; a missing, unreadable or oversized
    // file gives a ProfileFile without sections.
    static ProfileFile Load(std::u16string_view path);

    std::uint32_t ReadSection(std::u16string_view section, char16_t* buffer,
                              std::uint32_t size) noexcept override;

    // The file's text as the platform reader decodes it (without the BOM).
    static std::u16string Decode(std::string_view bytes);

    struct Line {
        std::u16string key;
        bool hasValue = false;
        std::u16string value;
    };
    struct Section {
        std::u16string name;
        std::vector<Line> lines;
    };
    const std::vector<Section>& Sections() const { return m_sections; }

private:
    const Section* Find(std::u16string_view name) const noexcept;
    std::vector<Section> m_sections;
};

}  // namespace qnu::lang
