#include "ui/portable/restorable.h"

#include "ui/portable/model_rule.h"

namespace qnu::ui {

bool IsModelSuitable(std::u16string_view fileModel, std::u16string_view printerModel) noexcept {
    // Without this check an empty model would be a prefix of every printer model.
    if (fileModel.empty()) return false;
    return ModelsCompatible(fileModel, printerModel) || printerModel.starts_with(fileModel);
}

}  // namespace qnu::ui
