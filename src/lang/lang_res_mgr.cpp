/*
 * Fills the text tables of one owner from a language resource file and hands the texts out, one by
 * one or onto a window's controls. SelectLanguageFile has to succeed first: it empties the tables
 * and records folder and language, from which LoadSections rebuilds the path and opens a reader.
 * Each section then passes through LoadSection, which grows its buffer and cuts it into lines, and
 * AddLine, which parses a line, replaces a common reference, applies escapes and stores the entry.
 * The getters and the Apply methods only read the tables, so their order is free once loading is
 * done.
 */
#include "lang/lang_res_mgr.h"

#include <algorithm>
#include <limits>
#include <new>

#include "lang/module_texts.h"
#include "platform/file.h"

namespace qnu::lang {
namespace {

struct SectionStep {
    std::u16string_view kind;  // appended to the prefix; the common sections are whole names
    LangTable table;
    LangKind lineKind;
    // Decides two things: the owner's prefix and an underscore go before kind, so prefix P gives
    // P_CAP, and AddLine looks for references to the common tables in the section's lines.
    bool ownSection;
};

// The fixed order of loading: the common sections first, so that every
// reference of the owner's own sections sees complete common tables.
constexpr SectionStep kSteps[] = {
    {u"CMN_STR", LangTable::CommonString, LangKind::String, false},
    {u"CMN_MSG", LangTable::CommonMessage, LangKind::Message, false},
    {u"CAP", LangTable::Caption, LangKind::Caption, true},
    {u"CMB", LangTable::ComboItem, LangKind::ComboItem, true},
    {u"LSTCTRL", LangTable::ListColumn, LangKind::ListColumn, true},
    {u"MSG", LangTable::Message, LangKind::Message, true},
    {u"STR", LangTable::String, LangKind::String, true},
};

// The file numbers alignments differently from the column formats: 1 is centre, which is format 2,
// and 2 is right, which is format 1. Any other number falls back to left.
std::int32_t ColumnFormatOf(std::int32_t alignment) {
    if (alignment == 1) return kColumnCenter;
    if (alignment == 2) return kColumnRight;
    return kColumnLeft;
}

}  // namespace

CLangResMgr::CLangResMgr() : CLangResMgr(SectionReaderFactory(&OpenPlatformSectionReader)) {}

CLangResMgr::CLangResMgr(SectionReaderFactory factory) : m_readerFactory(std::move(factory)) {}

CLangResMgr::~CLangResMgr() = default;
CLangResMgr::CLangResMgr(CLangResMgr&&) noexcept = default;
CLangResMgr& CLangResMgr::operator=(CLangResMgr&&) noexcept = default;

// Takes the lowest hex digit each round and puts it in front: 1033 is 0x0409, so the loop gives
// 409 and the padding makes 0409.DAT. Zero still yields one digit, and a negative language becomes
// eight digits.
std::u16string CLangResMgr::LanguageFileName(std::int32_t language) {
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    std::uint32_t value = static_cast<std::uint32_t>(language);
    std::u16string digits;
    do {
        digits.insert(digits.begin(), kHex[value & 0xF]);
        value >>= 4;
    } while (value != 0);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), u'0');
    return digits + u".DAT";
}

void CLangResMgr::Clear() noexcept {
    m_commonStrings.clear();
    m_commonMessages.clear();
    m_captions.clear();
    m_strings.clear();
    m_messages.clear();
    m_ownMessages.clear();
    m_listColumns.clear();
    m_comboItems.clear();
    m_skippedLines = 0;
}

std::int32_t CLangResMgr::SelectLanguageFile(std::u16string_view folder, std::int32_t preferred,
                                             std::int32_t fallback) noexcept {
    // The old texts go before any check, so a failed choice leaves no texts of another language
    // behind; the recorded folder, file name and language survive it.
    Clear();
    m_fileSelected = false;
    if (folder.empty()) return kLangNoFile;
    try {
        const std::pair<std::int32_t, std::int32_t> candidates[] = {{preferred, kLangPreferredFound},
                                                                    {fallback, kLangFallbackFound}};
        for (const auto& [language, result] : candidates) {
            std::u16string name = LanguageFileName(language);
            std::u16string path(folder);
            path += u'\\';
            path += name;
            if (platform::FileExists(path)) {
                m_folder.assign(folder);
                m_fileName = std::move(name);
                m_language = language;
                m_fileSelected = true;
                return result;
            }
        }
    } catch (const std::bad_alloc&) {
    }
    return kLangNoFile;
}

// Calls add up: a second prefix reads the common sections again, which replaces entries with the
// same identifiers, while combo items and list columns of a repeated prefix are stored twice.
std::int32_t CLangResMgr::LoadSections(std::u16string_view prefix) noexcept {
    if (prefix.empty()) return kLangErrEmptyPrefix;
    if (!m_fileSelected) return kLangErrNoFileSelected;
    try {
        std::u16string path = m_folder + u'\\' + LanguageFileName(m_language);
        std::unique_ptr<ISectionReader> reader = m_readerFactory ? m_readerFactory(path) : nullptr;
        if (!reader) return kLangOk;  // a file that cannot be read has no sections
        for (const SectionStep& step : kSteps) {
            std::u16string name;
            if (step.ownSection) {
                name.assign(prefix);
                name += u'_';
            }
            name += step.kind;
            std::int32_t r = LoadSection(*reader, name, step.table, step.lineKind, step.ownSection);
            if (r != kLangOk) return r;
        }
        // The own-message section has a fixed name without the prefix, yet passes true for
        // ownSection so that its lines may refer to the common tables read above.
        if (prefix == texts::kPrefixModule) {
            return LoadSection(*reader, std::u16string(texts::kOwnMessageSection), LangTable::OwnMessage,
                               LangKind::Message, true);
        }
    } catch (const std::bad_alloc&) {
        return kLangErrReadFailed;
    }
    return kLangOk;
}

// Reads the section again with a larger buffer until it fits: at 1024 characters a count of 1022
// means full, so 2048 is tried next. Growth stops at 262144, which makes at most 256 reads.
std::int32_t CLangResMgr::LoadSection(ISectionReader& reader, const std::u16string& name, LangTable table,
                                      LangKind kind, bool ownSection) {
    std::vector<char16_t> buffer;
    std::uint32_t size = kSectionBufferStep;
    std::uint32_t got = 0;
    for (;;) {
        buffer.assign(size, u'\0');
        got = reader.ReadSection(name, buffer.data(), size);
        if (got != size - 2) break;  // the reader's sign that the section did not fit
        if (size >= kMaxSectionChars) return kLangErrReadFailed;
        size += kSectionBufferStep;
    }
    if (got == 0) return kLangOk;  // missing or empty
    // Keeps the scan below inside the buffer even if a reader reports more than it was offered.
    got = std::min(got, size);

    // One line per NUL-terminated string; an empty one ends the list.
    std::size_t pos = 0;
    // Seven characters, ab NUL cde NUL, give lines at 0 and 3; then pos is 7, equal to got, and
    // the loop ends. A last line without NUL runs up to got.
    while (pos < got && buffer[pos] != u'\0') {
        auto end = std::find(buffer.begin() + static_cast<std::ptrdiff_t>(pos),
                             buffer.begin() + static_cast<std::ptrdiff_t>(got), u'\0');
        std::size_t stop = static_cast<std::size_t>(end - buffer.begin());
        AddLine(name, std::u16string_view(buffer.data() + pos, stop - pos), table, kind, ownSection);
        pos = stop + 1;
    }
    return kLangOk;
}

void CLangResMgr::AddLine(const std::u16string& section, std::u16string_view line, LangTable table,
                          LangKind kind, bool ownSection) {
    const LangLine parsed = ParseLangLine(kind, line);
    if (parsed.issue != LangLineIssue::None) {
        ++m_skippedLines;
        Report(section, line, parsed.issue);
        return;
    }
    std::u16string text(parsed.text);
    // References are looked up in own sections only, since the common lines are what they point
    // to. An unresolved one is reported but not counted as skipped, because the line still gives
    // an entry.
    if (ownSection) {
        if (std::optional<CommonReference> ref = ParseCommonReference(text)) {
            const SingleTable& common =
                ref->table == CommonTable::String ? m_commonStrings : m_commonMessages;
            auto it = common.find(ref->id);
            // A reference to a missing entry stays as written.
            if (it != common.end()) {
                text = it->second.m_text;
            } else {
                Report(section, line, LangLineIssue::UnresolvedReference);
            }
        }
    }
    text = ApplyLangEscapes(text);

    std::u16string key(parsed.key);
    switch (table) {
        // Combo items and list columns go to the end of their identifier's vector, so repeated
        // identifiers keep file order, on which the Apply methods and GetText's first entry
        // depend.
        case LangTable::ComboItem: {
            CComboBoxResInfo entry(std::move(key), parsed.id, std::move(text), parsed.extra);
            entry.m_itemData = parsed.itemData;
            m_comboItems[parsed.id].push_back(std::move(entry));
            break;
        }
        case LangTable::ListColumn: {
            CListCtrlResInfo entry(std::move(key), parsed.id, std::move(text), parsed.extra);
            entry.m_column = parsed.column;
            entry.m_width = parsed.width;
            entry.m_alignment = parsed.alignment;
            m_listColumns[parsed.id].push_back(std::move(entry));
            break;
        }
        default:
            // In the single tables a later line replaces an earlier one.
            MutableTable(table)[parsed.id] =
                CLangInfoBase(std::move(key), parsed.id, std::move(text), parsed.extra);
            break;
    }
}

// The diagnostic holds views of the section name and of LoadSection's buffer, so a sink that keeps
// them past the call must copy them.
void CLangResMgr::Report(const std::u16string& section, std::u16string_view line, LangLineIssue issue) {
    if (!m_sink) return;
    try {
        m_sink(LangDiagnostic{section, line, issue});
    } catch (...) {
        // A diagnostic never stops the loading.
    }
}

// Combo items and list columns have no single table and would fall to the message table here, so
// GetText and AddLine handle those two before asking.
CLangResMgr::SingleTable& CLangResMgr::MutableTable(LangTable table) noexcept {
    switch (table) {
        case LangTable::CommonString:
            return m_commonStrings;
        case LangTable::CommonMessage:
            return m_commonMessages;
        case LangTable::Caption:
            return m_captions;
        case LangTable::String:
            return m_strings;
        case LangTable::OwnMessage:
            return m_ownMessages;
        default:
            return m_messages;
    }
}

const CLangResMgr::SingleTable& CLangResMgr::Table(LangTable table) const noexcept {
    return const_cast<CLangResMgr*>(this)->MutableTable(table);
}

std::int32_t CLangResMgr::GetText(LangTable table, std::int32_t id, std::u16string& text) const noexcept {
    text.clear();
    try {
        if (table == LangTable::ComboItem) {
            auto it = m_comboItems.find(id);
            if (it == m_comboItems.end() || it->second.empty()) return kLangErrNotFound;
            text = it->second.front().m_text;
            return kLangOk;
        }
        if (table == LangTable::ListColumn) {
            auto it = m_listColumns.find(id);
            if (it == m_listColumns.end() || it->second.empty()) return kLangErrNotFound;
            text = it->second.front().m_text;
            return kLangOk;
        }
        const SingleTable& single = Table(table);
        auto it = single.find(id);
        if (it == single.end()) return kLangErrNotFound;
        text = it->second.m_text;
        return kLangOk;
    } catch (const std::bad_alloc&) {
        text.clear();
        return kLangErrNotFound;
    }
}

void CLangResMgr::GetMessageBlock(std::int32_t first, std::u16string& text) const noexcept {
    text.clear();
    try {
        for (std::int32_t id = first;; ++id) {
            auto it = m_messages.find(id);
            if (it == m_messages.end()) break;
            text += it->second.m_text;
            text += u"\r\n";
            // Leaves before ++id could pass the largest identifier, which would be signed
            // overflow.
            if (id == std::numeric_limits<std::int32_t>::max()) break;
        }
    } catch (const std::bad_alloc&) {
        text.clear();
    }
}

void CLangResMgr::ApplyCaptions(ILangWindow* parent) const noexcept {
    if (parent == nullptr) return;
    try {
        for (const auto& [id, entry] : m_captions) {
            // One owner's captions can cover several dialog templates, so identifiers this window
            // lacks are passed over.
            if (parent->HasChild(id)) parent->SetChildText(id, entry.m_text);
        }
    } catch (...) {
        // The controls keep the texts they have.
    }
}

void CLangResMgr::ApplyComboItems(ILangWindow* parent) const noexcept {
    if (parent == nullptr) return;
    try {
        for (const auto& [id, entries] : m_comboItems) {
            for (const CComboBoxResInfo& entry : entries) {
                if (!parent->HasChild(id) || !entry.IsTarget(parent)) continue;
                std::int32_t index = parent->AddComboItem(id, entry.m_text);
                // A sorted combo box may place the item anywhere, so the data goes to the returned
                // index, and nowhere when the item was refused.
                if (index != kComboError) parent->SetComboItemData(id, index, entry.m_itemData);
            }
        }
    } catch (...) {
    }
}

void CLangResMgr::ApplyListColumns(ILangWindow* parent) const noexcept {
    if (parent == nullptr) return;
    try {
        for (const auto& [id, entries] : m_listColumns) {
            for (const CListCtrlResInfo& entry : entries) {
                if (!parent->HasChild(id) || !entry.IsTarget(parent)) continue;
                const std::int32_t format = ColumnFormatOf(entry.m_alignment);
                std::int32_t current = 0;
                // An existing column keeps its other format bits: with current 0x801 and centre,
                // (0x801 & ~3) | 2 gives 0x802. A missing column is inserted with the alignment
                // alone.
                if (parent->ListColumnFormat(id, entry.m_column, current)) {
                    parent->SetListColumn(id, entry.m_column, entry.m_text,
                                          (current & ~kColumnAlignmentMask) | format, entry.m_width);
                } else {
                    parent->InsertListColumn(id, entry.m_column, entry.m_text, format, entry.m_width);
                }
            }
        }
    } catch (...) {
    }
}

}  // namespace qnu::lang
