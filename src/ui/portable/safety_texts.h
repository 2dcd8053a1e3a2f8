// The texts the Restore command shows around the restore itself: the
// question's paragraph that says what will change, the question when no
// safety snapshot can be taken, the offer to put the snapshot back and how
// that went. From the module's message table of `texts`, the built-in English
// where it lacks a message; format texts filled by FillFormat.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "device/json_diff.h"
#include "lang/lang_res_mgr.h"
#include "procedures/change_preview.h"
#include "procedures/safety_snapshot.h"

namespace qnu::ui {

// The name of a kind of part of a backup file, as the comparison names it.
std::u16string PartName(const lang::CLangResMgr& texts, procedures::BlockGroup group);

// The words of a described change in the reader's language.
struct ChangeWordTexts {
    std::string notSet, changed, removed, list, object, oneMember;
    device::ChangeWords Words() const { return {notSet, changed, removed, list, object, oneMember}; }
};
ChangeWordTexts ChangeWordsOf(const lang::CLangResMgr& texts);

// "Network settings: N of the M values compared will change:" and at most
// `listed` changes as "  path: now → in the file", then "  and N more"; none
// for no change.
std::vector<std::u16string> SettingChangeLines(const lang::CLangResMgr& texts,
                                               const std::vector<device::SettingChange>& changes,
                                               std::size_t compared, std::size_t listed);

// The comparison as the restore question's paragraph, lines separated by
// "\n": every kind of part the file holds with its verdict, the JSON settings
// that change (at most `listed`), never a secret's value.
std::u16string PreviewParagraph(const lang::CLangResMgr& texts, const procedures::ChangePreview& preview,
                                std::size_t listed = procedures::kPreviewListedSettings);

// The question whether to restore without a snapshot: why none was taken at
// `step` (`folder`: the snapshot folder, empty when no settings folder is
// known; `path`: the snapshot that did not read back).
std::u16string NoSnapshotQuestion(const lang::CLangResMgr& texts, procedures::SnapshotStep step,
                                  std::u16string_view folder, std::u16string_view path);

// The question when the snapshot holds no stored logos.
std::u16string SnapshotWithoutLogosQuestion(const lang::CLangResMgr& texts);
// The offer after a failed restore, naming the snapshot's file.
std::u16string PutBackQuestion(const lang::CLangResMgr& texts, std::u16string_view name);
// How putting the snapshot back went: its file name when it was put back,
// its path when it stays.
std::u16string PutBackOutcome(const lang::CLangResMgr& texts, bool putBack, std::u16string_view name,
                              std::u16string_view path);

}  // namespace qnu::ui
