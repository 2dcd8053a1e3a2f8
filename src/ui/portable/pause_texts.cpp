/*
 * Turns the pauses a version 2 file prescribes into a paragraph for the restore question, with the
 * length filled in as minutes, or hours and minutes.
 */
#include "ui/portable/pause_texts.h"

#include <iterator>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "procedures/restore_v2.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

using namespace lang::texts;

std::u16string DurationText(const lang::CLangResMgr& texts, std::uint64_t ms) {
    // Adding 59999 before dividing rounds up: 60000 ms gives 1, 60001 gives 2, and 3540001 gives
    // 60, which is shown as 1 hour 0 minutes.
    const std::uint64_t minutes = (ms + 59999) / 60000;
    auto number = [](std::uint64_t n) { return Utf8ToWide(std::to_string(n)); };
    if (minutes < 60) return FillFormat(MessageText(texts, kMsgMinutes, kTextMinutes), {number(minutes)});
    return FillFormat(MessageText(texts, kMsgHoursMinutes, kTextHoursMinutes),
                      {number(minutes / 60), number(minutes % 60)});
}

std::u16string PausesParagraph(const lang::CLangResMgr& texts, const CBakFileManager& manager,
                               const IBakFile* file, const host::PluginContext* context) {
    // Version 1 keeps no pauses of its own.
    if (!file || file != manager.V2()) return {};
    std::u16string_view kind;
    if (context) {
        const auto& field = context->m_device.m_connectionKind;
        kind = UntilNul(std::u16string_view(field, std::size(field)));
    }
    // V2() cannot be null here: `file` is not null and was found equal to it.
    const std::uint64_t ms = procedures::PrescribedPausesMs(manager.V2()->Table(), kind);
    // Exactly 180000 ms still gives no paragraph; 180001 ms does, and reads as 4 minutes.
    if (ms <= kLongPausesMs) return {};
    return u"\n\n" + FillFormat(MessageText(texts, kMsgPauses, kTextPauses), {DurationText(texts, ms)});
}

}  // namespace qnu::ui
