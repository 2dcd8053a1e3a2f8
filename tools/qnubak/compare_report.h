// The comparison of a BAK file with a printer or another BAK file
// (procedures/change_preview.h) as the tool reads and reports it: plan and
// drift read every block of a file, compare it as the Restore question
// does, and write the verdicts and the changed settings as text or JSON,
// never a secret's value.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "bak_access.h"
#include "device/json_diff.h"
#include "json_out.h"
#include "procedures/change_preview.h"

namespace qnu::qnubak {

// Every block of the opened file as the restore sends it; a block that
// cannot be read is there with `readable` false.
std::vector<procedures::PreviewBlock> ComparisonBlocks(const ModuleFile& module);

// Password containers compared by what they hold when a pass phrase is
// given; without one, by their text.
device::SameSecret ContainerComparer(const std::optional<std::string>& passPhrase);
// The pass phrase of a --pass-phrase-file option (none when `file` is empty).
// False, having said why, when it cannot be read.
bool PassPhraseOption(const std::string& file, std::optional<std::string>* passPhrase);

// "same", "differs", "not-compared", "unparsed", "refused".
const char* VerdictName(procedures::Verdict verdict);
// The part's name in the built-in English ("Stored logos").
std::string PartNameOf(procedures::BlockGroup group);

// The Restore question's paragraph in the built-in English with every
// changed setting listed, one line each, ending in a line end.
std::string ComparisonText(const procedures::ChangePreview& comparison);
// The members "nothingChanges", "allCompared", "unparsed", "blocks" (index,
// kind, subId, part, verdict), "count" and "changes" (path, secret, removed,
// line, and for a value that is no secret and no object or list, "now" and
// "inFile") into the object being written.
void WriteComparison(JsonWriter& w, const procedures::ChangePreview& comparison);

}  // namespace qnu::qnubak
