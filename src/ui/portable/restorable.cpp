#include "ui/portable/restorable.h"

#include "ui/portable/model_rule.h"

namespace qnu::ui {

bool IsModelSuitable(std::u16string_view fileModel, std::u16string_view printerModel) noexcept {
    // A backup whose model field is empty (a model name too long for the
    // header, or none known) still restores: it is a prefix of every model.
    return ModelsCompatible(fileModel, printerModel) || printerModel.starts_with(fileModel);
}

}  // namespace qnu::ui
