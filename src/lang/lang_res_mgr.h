// CLangResMgr: the texts of one text owner (the view controller, the common
// form view, a dialog), read from the language resource file "%04X.DAT" of the
// user-interface language in the host's language folder.
//
// An owner holds its manager by value and fills it once:
//   CLangResMgr texts;
//   int r = texts.SelectLanguageFile(folder, contextLanguage, 1033);  // 2, 1 or -1
//   texts.LoadSections(u"QNUSTGSAV_RST_DLL");   // CMN_STR, CMN_MSG, then P_CAP ... P_STR
//   std::u16string text;
//   if (texts.GetText(LangTable::Message, kMsgBackupConfirm, text) != kLangOk) text = builtIn;
//
// Texts are applied to windows through the seam of lang_window.h
// (ApplyCaptions, ApplyComboItems, ApplyListColumns); the frame wraps its HWND
// in an ILangWindow to call them. Sections are read through ISectionReader
// (section_reader.h); tests give the manager a reader of their own.
//
// A language file is outside input: malformed lines are skipped one by one
// (counted, and reported to the diagnostic sink when one is set), and nothing
// in a file can make loading crash or run without bound.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lang/lang_info.h"
#include "lang/lang_lines.h"
#include "lang/lang_window.h"
#include "lang/section_reader.h"

namespace qnu::lang {

// Results of SelectLanguageFile.
inline constexpr std::int32_t kLangPreferredFound = 2;
inline constexpr std::int32_t kLangFallbackFound = 1;
inline constexpr std::int32_t kLangNoFile = -1;

// Results of LoadSections and GetText.
inline constexpr std::int32_t kLangOk = 0;
inline constexpr std::int32_t kLangErrNoFileSelected = -2;  // LoadSections before a file was found
inline constexpr std::int32_t kLangErrEmptyPrefix = -3;     // LoadSections with an empty prefix
inline constexpr std::int32_t kLangErrNotFound = -3;        // GetText: the table lacks the identifier
// A section did not fit in kMaxSectionChars characters, or memory ran out:
// loading ends there; what was read before stays.
inline constexpr std::int32_t kLangErrReadFailed = -4;

inline constexpr std::int32_t kLangEnglish = 1033;  // 0x0409

enum class LangTable {
    CommonString,   // "CMN_STR"
    CommonMessage,  // "CMN_MSG"
    Caption,        // P_CAP
    String,         // P_STR
    Message,        // P_MSG
    ListColumn,     // P_LSTCTRL (several entries per identifier)
    ComboItem,      // P_CMB (several entries per identifier)
    // The module's own texts, from a section of their own (module_texts.h): no
    // installation's file gives their identifiers a meaning.
    OwnMessage,
};

// A line that gave no entry, or a reference left as written.
struct LangDiagnostic {
    std::u16string_view section;
    std::u16string_view line;
    LangLineIssue issue;
};
using LangDiagnosticSink = std::function<void(const LangDiagnostic&)>;

class CLangResMgr {
public:
    // The first read of a section uses this many characters; each time the
    // reader reports the buffer full (size - 2) it grows by as many again.
    static constexpr std::uint32_t kSectionBufferStep = 1024;
    // A section that does not fit in this many characters fails the loading:
    // growing by 1024 at a time, each read copying the whole section, a bigger
    // one would cost time that grows with its square. Real sections hold a few
    // kilobytes.
    static constexpr std::uint32_t kMaxSectionChars = 256 * 1024;

    using SingleTable = std::map<std::int32_t, CLangInfoBase>;
    using ComboTable = std::map<std::int32_t, std::vector<CComboBoxResInfo>>;
    using ListTable = std::map<std::int32_t, std::vector<CListCtrlResInfo>>;

    // Reads sections with the platform's reader.
    CLangResMgr();
    // Reads sections with readers from `factory` (tests).
    explicit CLangResMgr(SectionReaderFactory factory);
    virtual ~CLangResMgr();
    CLangResMgr(const CLangResMgr&) = delete;
    CLangResMgr& operator=(const CLangResMgr&) = delete;
    CLangResMgr(CLangResMgr&&) noexcept;
    CLangResMgr& operator=(CLangResMgr&&) noexcept;

    // Empties the tables and chooses "<folder>\<preferred>.DAT" (2), else
    // "<folder>\<fallback>.DAT" (1), else nothing (-1: an empty folder, or
    // neither file exists; the recorded language then stays as it was).
    [[nodiscard]] std::int32_t SelectLanguageFile(std::u16string_view folder, std::int32_t preferred,
                                                  std::int32_t fallback) noexcept;

    // Reads "CMN_STR", "CMN_MSG", P_CAP, P_CMB, P_LSTCTRL, P_MSG and P_STR of
    // the selected file, in this order, adding to the tables; for the module's
    // prefix then its own message section. Missing or empty sections are
    // skipped.
    [[nodiscard]] std::int32_t LoadSections(std::u16string_view prefix) noexcept;

    // Empties `text`; then 0 and the entry's text, or kLangErrNotFound. For the
    // combo-item and list-column tables, the first entry of the identifier.
    [[nodiscard]] std::int32_t GetText(LangTable table, std::int32_t id, std::u16string& text) const noexcept;

    // The texts of messages first, first + 1, ... up to the first identifier the
    // message table lacks, each followed by CR LF (empty when `first` is missing).
    void GetMessageBlock(std::int32_t first, std::u16string& text) const noexcept;

    // Every caption becomes the text of the parent's child with its identifier.
    void ApplyCaptions(ILangWindow* parent) const noexcept;
    // Every combo item whose target is a combo box is appended to it, with its
    // item data; in identifier order, and in file order within one identifier.
    void ApplyComboItems(ILangWindow* parent) const noexcept;
    // Every list column whose target is a list view changes (or inserts) the
    // column of its index: text, alignment, and width unless -1.
    void ApplyListColumns(ILangWindow* parent) const noexcept;

    // Lines skipped since the last SelectLanguageFile; and each of them (and
    // each unresolved common reference) reported to `sink`.
    std::int32_t SkippedLineCount() const noexcept { return m_skippedLines; }
    void SetDiagnosticSink(LangDiagnosticSink sink) { m_sink = std::move(sink); }

    const std::u16string& Folder() const noexcept { return m_folder; }
    const std::u16string& FileName() const noexcept { return m_fileName; }
    std::int32_t Language() const noexcept { return m_language; }
    bool IsFileSelected() const noexcept { return m_fileSelected; }

    const SingleTable& Table(LangTable table) const noexcept;  // one of the six single tables
    const ComboTable& ComboItems() const noexcept { return m_comboItems; }
    const ListTable& ListColumns() const noexcept { return m_listColumns; }

    // "%04X.DAT" of a language.
    static std::u16string LanguageFileName(std::int32_t language);

private:
    void Clear() noexcept;
    // 0 after the section was read (or was missing), kLangErrReadFailed otherwise.
    std::int32_t LoadSection(ISectionReader& reader, const std::u16string& name, LangTable table,
                             LangKind kind, bool ownSection);
    void AddLine(const std::u16string& section, std::u16string_view line, LangTable table, LangKind kind,
                 bool ownSection);
    void Report(const std::u16string& section, std::u16string_view line, LangLineIssue issue);
    SingleTable& MutableTable(LangTable table) noexcept;

    std::u16string m_folder;
    std::u16string m_fileName;
    std::int32_t m_language = kLangEnglish;
    bool m_fileSelected = false;
    SingleTable m_commonStrings;
    SingleTable m_commonMessages;
    SingleTable m_captions;
    SingleTable m_strings;
    SingleTable m_messages;
    SingleTable m_ownMessages;
    ListTable m_listColumns;
    ComboTable m_comboItems;

    SectionReaderFactory m_readerFactory;
    LangDiagnosticSink m_sink;
    std::int32_t m_skippedLines = 0;
};

}  // namespace qnu::lang
