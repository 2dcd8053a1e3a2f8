// How a person at the screen reads the end of a restore: from the last
// message box the module showed, its kind and its text, compared with the
// texts of the language file installed for the module. The host knows the
// ids of the module's own messages that tell a restore that did not complete
// (its language-file section QNUBACKUPRESTORE_OWN_MSG); nothing else of the
// module.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace qnu::qnuhost {

enum class RestoreEnd : std::uint8_t {
    None,            // not a restore, or it ended without a message
    Restored,        // the restore completed
    Failed,          // it did not complete; the printer took nothing of the file
    PutBack,         // it did not complete; the snapshot of the printer was put back
    PartlyRestored,  // it did not complete; the printer keeps part of the file
};

const char* RestoreEndName(RestoreEnd end) noexcept;

// The module's own messages of an installed language file, by id.
class InstalledTexts {
public:
    // Reads `folder`\XXXX.DAT (the language id in four hex digits), else
    // 0409.DAT; false when neither has the module's section.
    bool Load(std::u16string_view folder, std::int32_t languageId);
    // From the text of a language file (UTF-16LE, with or without its mark).
    bool Parse(std::string_view fileBytes);
    // The message `id`; empty when the file lacks it.
    std::u16string Text(std::int32_t id) const;

private:
    std::map<std::int32_t, std::u16string> m_texts;
};

// True when `text` holds the format text `format` with any arguments: its
// pieces between the "%s" in order (an empty format never matches).
bool HoldsFormat(std::u16string_view text, std::u16string_view format) noexcept;

// The end of a restore whose last box was of `kind` with `text`;
// `announced`: the module told the host the restore finished (message 3026).
RestoreEnd ClassifyRestoreEnd(std::uint32_t kind, std::u16string_view text, bool announced,
                              const InstalledTexts& texts);

}  // namespace qnu::qnuhost
