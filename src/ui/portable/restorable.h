// Whether a backup file may be restored onto the connected printer, and if
// not, why: the checks of the Restore command in the order they run (a file
// is chosen, its name ends in ".BAK", it opens, which needs it readable, of a
// version the module reads, whole and undamaged, and its model suits the
// printer's: the model compatibility rule, or the printer model beginning
// with the file model). Shared by the Restore command and the qnubak tool, so
// that the screen and the tool never disagree.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bakfile/bak_file_manager.h"
#include "lang/lang_res_mgr.h"

namespace qnu::ui {

// An empty file model suits every printer (the prefix test).
[[nodiscard]] bool IsModelSuitable(std::u16string_view fileModel, std::u16string_view printerModel) noexcept;

// The text from the last "." of the path on (the whole path without one) is ".BAK" in any case.
[[nodiscard]] bool HasBakExtension(std::u16string_view path) noexcept;

enum class RestoreRefusal : std::uint8_t {
    None,  // the file suits the printer
    NoFile,
    NotBakName,
    CannotRead,
    NotBackupFile,
    CutShort,
    Damaged,
    OtherModel,
    NotReadInFull,  // a block lies past the end of the file
    BlockTooLarge,  // a printer-settings block above the size rule
};

struct RestoreFileCheck {
    RestoreRefusal refusal = RestoreRefusal::None;
    IBakFile* file = nullptr;  // the file as the manager opened it; nullptr when it did not open
    std::u16string fileModel;  // header field 3 from UTF-8, when it opened
    std::u16string printerModel;
    std::u16string path;  // as chosen
};

// Why the manager's last Open of a non-empty path did not open it: the
// reason of the version the file claims (CannotRead when no file object was
// made at all).
[[nodiscard]] RestoreRefusal WhyNotOpened(const CBakFileManager& manager) noexcept;

// Runs the checks in order with `manager`; stops at the first that fails.
[[nodiscard]] RestoreFileCheck CheckRestoreFile(CBakFileManager& manager, std::u16string_view path,
                                                std::u16string_view printerModel);

// The id of the reason in the module's message table (0 for None).
[[nodiscard]] std::int32_t RefusalMessageId(RestoreRefusal refusal) noexcept;

// The paragraph that says why, from the module's message table of `texts`
// (the built-in English texts where it lacks them): the file's name when
// `check.path` is set, the reason and what to do next; empty for None.
std::u16string RefusalText(const lang::CLangResMgr& texts, const RestoreFileCheck& check);

}  // namespace qnu::ui
