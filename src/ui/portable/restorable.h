// Whether a backup file may be restored onto the connected printer, from the
// model recorded in the file and the printer's model: the model compatibility
// rule, or the printer model beginning with the file model. Shared by the
// Restore command and the qnubak tool.
#pragma once

#include <string_view>

namespace qnu::ui {

// An empty file model suits every printer (the prefix test).
[[nodiscard]] bool IsModelSuitable(std::u16string_view fileModel, std::u16string_view printerModel) noexcept;

}  // namespace qnu::ui
