#include "ui/command_texts.h"

#include <string>

#include "platform/text.h"
#include "ui/portable/restore_outcome.h"

namespace qnu::ui {

using namespace lang::texts;

std::u16string NotConfirmedText(const lang::CLangResMgr& texts) {
    std::u16string joined;
    bool any = false;
    for (std::int32_t id : {kMsgNotConfirmed1, kMsgNotConfirmed2, kMsgNotConfirmed3}) {
        std::u16string part;
        if (texts.GetText(lang::LangTable::Message, id, part) == lang::kLangOk) any = true;
        // The break depends on the identifier, not on whether the lookup worked, so the three-line
        // layout stays even if a line is missing.
        if (id != kMsgNotConfirmed1) joined += u'\n';
        joined += part;
    }
    // One line found is enough to use the table's version; the built-in text never mixes with it.
    return any ? joined : std::u16string(kTextNotConfirmed);
}

std::u16string RestoreFailureText(const lang::CLangResMgr& texts, const procedures::RestoreResult& result,
                                  TakenParts takenParts) {
    using procedures::RestoreFault;
    using procedures::RestorePart;
    struct Text {
        std::int32_t id;
        std::u16string_view builtIn;
    };
    auto faultText = [](RestoreFault fault) -> Text {
        switch (fault) {
            case RestoreFault::Refused:
                return {kMsgPartRefused, kTextPartRefused};
            case RestoreFault::Busy:
                return {kMsgPartBusy, kTextPartBusy};
            case RestoreFault::ConnectionLost:
                return {kMsgPartConnectionLost, kTextPartConnectionLost};
            default:
                return {kMsgPartNoAnswer, kTextPartNoAnswer};
        }
    };
    switch (result.fileProblem) {
        case procedures::RestoreFileProblem::NotReadInFull:
            return MessageText(texts, kMsgFileNotReadInFull, kTextFileNotReadInFull);
        case procedures::RestoreFileProblem::BlockTooLarge:
            return MessageText(texts, kMsgFileBlockTooLarge, kTextFileBlockTooLarge);
        case procedures::RestoreFileProblem::None:
            break;
    }
    if (result.fault == RestoreFault::NotConnected) return MessageText(texts, kMsgNotConnected, kTextNotConnected);
    if (!result.HasFailedPart()) return {};
    const Text how = faultText(result.fault);
    const std::u16string taken = Utf8ToWide(std::to_string(result.partsTaken));
    const std::u16string total = Utf8ToWide(std::to_string(result.partsTotal));
    const std::u16string count =
        takenParts == TakenParts::PutBackSent
            ? FillFormat(MessageText(texts, kMsgPartsTakenBeforePutBack, kTextPartsTakenBeforePutBack), {taken, total})
            : FillFormat(MessageText(texts, kMsgPartsTaken, kTextPartsTaken), {taken, total});
    return FillFormat(MessageText(texts, how.id, how.builtIn), {RestorePartName(texts, result.failedPart)}) +
           u" " + count;
}

}  // namespace qnu::ui
