// The check after a restore: the printer is read again the way the safety
// snapshot gathers it (a backup into memory, without the progress pauses) and
// what it holds now is compared with the file that was restored. A printer can
// accept a block and not apply every setting in it; this says so.
//
//   ReadBackBaseline before = TakeReadBackBaseline(document);  // before anything is sent
//   ... restore, restart, host message 1226 ...
//   ReadBackOutcome o = ReadBack(PreviewBlocksOf(file), sources, before);
//   std::u16string text = ui::ReadBackParagraph(texts, o);    // ui/portable/safety_texts.h
//
// What is compared is what the restore question compares, with the one
// comparison of the core (change_preview.h): the file's JSON settings path by
// path with the printer-settings document (secrets by what they hold), every
// other block byte for byte with what a backup of the printer gathers now;
// a block of a kind the printer does not give back is named as not compared.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bakfile/restore_result.h"
#include "device/json_diff.h"
#include "host_interface/host_interface.h"
#include "procedures/change_preview.h"
#include "procedures/safety_snapshot.h"

namespace qnu::procedures {

// A part of the file compared as a whole: the file holds none of it, the
// printer holds the same, or something else.
enum class PartCheck { Absent, Same, Differs, NotCompared };

struct ReadBackOutcome {
    ReadBackState state = ReadBackState::NotChecked;
    NotCheckedWhy why = NotCheckedWhy::None;
    // JSON settings that differ: `file` the file's value, `now` the printer's
    // (isNew: the printer has none), in path order.
    std::vector<device::SettingChange> differences;
    std::size_t settingsCompared = 0;              // values of the file's JSON settings
    PartCheck deviceSettings = PartCheck::Absent;  // kinds 2 and 3
    PartCheck logos = PartCheck::Absent;           // NotCompared: the host gives no stored logos
    PartCheck others = PartCheck::Absent;          // certificates, web contents, the other modules' data
    // Differs, and the host's document is the one of before the restore: the
    // printer kept the values, or the host has not read it again.
    bool documentUnchanged = false;

    bool Differs() const noexcept { return state == ReadBackState::Differs; }
    // What the restore result keeps of it.
    ReadBackRecord Record() const;
};

// The printer-settings document's text before the restore, so that a
// document that did not change is named with the differences.
struct ReadBackBaseline {
    std::optional<std::string> settingsText;
};
ReadBackBaseline TakeReadBackBaseline(host::IHostDocument* document) noexcept;

// The comparison alone: the file's blocks with the blocks gathered from the
// printer now and its current settings document (none: it cannot be had).
ReadBackOutcome CompareWithPrinter(const std::vector<PreviewBlock>& file,
                                   const std::vector<PreviewBlock>& now,
                                   const std::optional<picojson::value>& nowSettings,
                                   const device::SameSecret& sameSecret = {});

// Gathers the printer as the safety snapshot does (GatherPrinter, without a
// progress of its own: the caller reports; `storedLogos` the host's logo
// file of the printer, empty: none) and compares. Not checked when the
// gathering fails (the printer does not answer); differs with
// documentUnchanged when the printer differs and the document is still the
// one of `before`.
// `sameSecret` tells password containers that hold the same secret.
ReadBackOutcome ReadBack(const std::vector<PreviewBlock>& file, const SnapshotSources& sources,
                         std::u16string_view storedLogos, const ReadBackBaseline& before,
                         const device::SameSecret& sameSecret = {}) noexcept;

// The record as the module's log keeps it: a JSON object of the state, the
// reason, the number of values compared and the paths that differ (never a
// value).
std::string ReadBackLogText(const ReadBackRecord& record, std::size_t settingsCompared);

}  // namespace qnu::procedures
