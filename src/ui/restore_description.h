// Texts of the Backup/Restore screen that come from data rather than from the
// language files: the description of the chosen restore file (model,
// firmware, date and the contents it holds) and the proposed name of a new
// backup file.
#pragma once

#include <string>
#include <string_view>

#include "platform/clock.h"

namespace qnu {
class IBakFile;
}

namespace qnu::ui {

// "%s %s\r%s\r%s": model, firmware, date (header fields cut at the first CR and
// converted from the thread's code page) and the contents list, e.g.
// "(Logo Data,Printer Settings)", empty when the file holds none of them.
std::u16string DescribeBakFile(IBakFile& file);

// "%s_%04d%02d%02d%02d%02d.BAK" with the model and the local time.
std::u16string DefaultBackupFileName(std::u16string_view model, const platform::LocalTime& now);

}  // namespace qnu::ui
