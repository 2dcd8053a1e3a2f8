// Confirms a restore from the printer's side: the blocks of a version-2 BAK
// file, in table order, against the blocks the printer's log (blocks.jsonl)
// records for the last connection that sent blocks. A block is confirmed
// when the printer received the same bytes (digest), or for printer-settings
// blocks (kind 4) the same settings with only the administrator
// authentication that the restore puts in (Setting/NwCSAuth,
// Setting/NwDevInfo/OldPassword) added; and when a block the printer answered
// got an acceptance.
#pragma once

#include <string>
#include <vector>

namespace qnu::printer {

struct CheckReport {
    bool ok = false;
    std::vector<std::string> lines;  // for people, one per block and a summary
};

CheckReport CheckRestore(const std::string& bakPath, const std::string& stateFolder);

}  // namespace qnu::printer
