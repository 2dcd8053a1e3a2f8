/*
 * Works out how a restore ended from the message box the module showed, by comparing its text with
 * the module's own messages in the installed language file. Load picks the file and Parse fills a
 * table from message id to text. ClassifyRestoreEnd looks up the known ids there and lets
 * HoldsFormat compare them with the box. Load has to come first: with an empty table no message is
 * recognized, and only the kind of box is left to decide.
 */
#include "outcome_texts.h"

#include "platform/file.h"

namespace qnu::qnuhost {
namespace {

constexpr std::u16string_view kOwnSection = u"QNUBACKUPRESTORE_OWN_MSG";
// The module's messages after a restore that did not complete (their ids in
// its own section): put back (and the printer back, or not back), partly
// restored (or holding parts of the file and of the snapshot, when the
// put-back stopped partway), the put-back sent but not confirmed.
constexpr std::int32_t kPartlyRestored = 430;
constexpr std::int32_t kPartlyPutBack = 442;
// Put back, but parts of the file the snapshot had none of stay on the printer.
constexpr std::int32_t kPutBackPartsLeft = 443;
constexpr std::int32_t kPutBackDone = 432;
constexpr std::int32_t kPutBackNotBack = 433;
constexpr std::int32_t kPutBackNotConfirmed = 438;
// Message box kinds of the host's message (the module's kinds).
constexpr std::uint32_t kBoxInformation = 0x10000;
constexpr std::uint32_t kBoxNoticeBeforeClose = 0x70000;

// Four upper-case hex digits, highest first, from the low 16 bits: 0x409 becomes 0409.DAT.
std::u16string HexName(std::int32_t id) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    std::u16string name;
    for (int shift = 12; shift >= 0; shift -= 4) name += kDigits[(id >> shift) & 0xF];
    return name + u".DAT";
}

}  // namespace

const char* RestoreEndName(RestoreEnd end) noexcept {
    switch (end) {
        case RestoreEnd::None:
            return "none";
        case RestoreEnd::Restored:
            return "restored";
        case RestoreEnd::Failed:
            return "failed";
        case RestoreEnd::PutBack:
            return "failed, put back";
        case RestoreEnd::PartlyRestored:
            return "failed, partly restored";
    }
    // Reached only by a value outside the enumeration.
    return "";
}

bool InstalledTexts::Load(std::u16string_view folder, std::int32_t languageId) {
    // The wanted language first, then US English (0x409). A file that can be read but lacks the
    // module's section counts as a miss, so the second one is still tried.
    for (std::int32_t id : {languageId, std::int32_t{0x409}}) {
        std::string bytes;
        if (platform::ReadWholeFile(std::u16string(folder) + u"\\" + HexName(id), &bytes) && Parse(bytes))
            return true;
    }
    return false;
}

bool InstalledTexts::Parse(std::string_view bytes) {
    m_texts.clear();
    std::u16string text;
    text.reserve(bytes.size() / 2);
    // Joins byte pairs, low byte first, as UTF-16LE. The casts to an unsigned byte keep values
    // from 0x80 up from being sign-extended into the high half. An odd last byte is dropped.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text += static_cast<char16_t>(static_cast<std::uint8_t>(bytes[i]) | static_cast<std::uint8_t>(bytes[i + 1]) << 8);
    // A byte order mark left in place would hide a section header on the first line.
    if (!text.empty() && text.front() == u'\xFEFF') text.erase(0, 1);

    bool inSection = false;
    bool found = false;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find(u'\n', at);
        if (end == std::u16string::npos) end = text.size();
        std::u16string_view line(text.data() + at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (line.starts_with(u'[')) {
            // Any other header ends the section, so ids that other sections reuse cannot get into
            // the table.
            inSection = line == u"[" + std::u16string(kOwnSection) + u"]";
            found = found || inSection;
            continue;
        }
        const std::size_t equals = line.find(u'=');
        if (!inSection || equals == std::u16string_view::npos) continue;
        // The id ends the key: NAME_<id>.
        const std::u16string_view key = line.substr(0, equals);
        const std::size_t underscore = key.rfind(u'_');
        // Allows one to six characters after the underscore, so a numeric id is at most 999999.
        // For NAME_430 the difference is 8 - 4 = 4, which passes.
        if (underscore == std::u16string_view::npos || underscore + 1 == key.size() || key.size() - underscore > 7)
            continue;
        std::int32_t id = 0;
        bool digits = true;
        for (char16_t c : key.substr(underscore + 1)) {
            digits = digits && c >= u'0' && c <= u'9';
            id = id * 10 + (c - u'0');
        }
        if (!digits) continue;
        std::u16string value;
        const std::u16string_view raw = line.substr(equals + 1);
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // The file spells a line break as a backslash and an n. It becomes a real one here, or
            // a message of several lines would not match the box's text.
            if (raw[i] == u'\\' && i + 1 < raw.size() && raw[i + 1] == u'n') {
                value += u'\n';
                ++i;
            } else {
                value += raw[i];
            }
        }
        // When an id occurs twice, the later line wins.
        m_texts[id] = std::move(value);
    }
    return found;
}

std::u16string InstalledTexts::Text(std::int32_t id) const {
    const auto it = m_texts.find(id);
    // An unknown id gives an empty text, which HoldsFormat never accepts, so a missing message
    // cannot match by accident.
    return it == m_texts.end() ? std::u16string() : it->second;
}

// True when the fixed pieces between the %s holes occur in the text in order, with anything around
// them. For "Restored %s of %s." and "Restored 3 of 5." the pieces are found at 0, 10 and 15, each
// search starting where the last piece ended.
bool HoldsFormat(std::u16string_view text, std::u16string_view format) noexcept {
    if (format.empty()) return false;
    std::size_t from = 0;
    for (;;) {
        const std::size_t hole = format.find(u"%s");
        const std::u16string_view piece = format.substr(0, hole);
        if (!piece.empty()) {
            const std::size_t found = text.find(piece, from);
            if (found == std::u16string_view::npos) return false;
            from = found + piece.size();
        }
        if (hole == std::u16string_view::npos) return true;
        format.remove_prefix(hole + 2);
    }
}

RestoreEnd ClassifyRestoreEnd(std::uint32_t kind, std::u16string_view text, bool announced,
                              const InstalledTexts& texts) {
    if (text.empty()) return RestoreEnd::None;
    auto says = [&](std::int32_t id) { return HoldsFormat(text, texts.Text(id)); };
    // The texts are tested before the kind, so a box of a success kind that carries one of these
    // messages is not taken for a completed restore.
    if (says(kPutBackDone) || says(kPutBackNotBack)) return RestoreEnd::PutBack;
    if (says(kPartlyRestored) || says(kPartlyPutBack) || says(kPutBackPartsLeft) || says(kPutBackNotConfirmed))
        return RestoreEnd::PartlyRestored;
    // An information box counts as success only when announced is set; the notice before closing
    // needs no such sign. Whatever is left is a failure.
    if ((kind == kBoxInformation && announced) || kind == kBoxNoticeBeforeClose) return RestoreEnd::Restored;
    return RestoreEnd::Failed;
}

}  // namespace qnu::qnuhost
