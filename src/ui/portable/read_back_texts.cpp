/*
 * Builds the read-back paragraph line by line from the outcome of a check already made; nothing
 * here talks to the printer. An outcome that was not checked gives one message with its reason and
 * ends there. Otherwise a heading states the overall result, the differing settings follow up to a
 * limit, and then come lines for the network settings, the printer's own settings, the logos and
 * the rest. The caller says whether the file or a snapshot was the reference, which selects
 * between paired messages.
 */
#include "ui/portable/read_back_texts.h"

#include <algorithm>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

using namespace lang::texts;
using procedures::NotCheckedWhy;
using procedures::PartCheck;
using procedures::ReadBackState;

namespace {

constexpr std::u16string_view kIndent = u"  ";

std::u16string Number(std::size_t n) {
    return Utf8ToWide(std::to_string(n));
}

// "path: in the file → on the printer now": the change the other way round.
std::u16string DifferenceLine(const device::SettingChange& c, const device::ChangeWords& words) {
    // DescribeSettingChange gets a copy with the two sides swapped: a setting that is 5 in the
    // file and 7 on the printer is handed over with now = 5 and file = 7.
    device::SettingChange back;
    back.path = c.path;
    back.secret = c.secret;
    back.now = c.file;
    // A setting marked new has no present value on the printer, so the not-set word, as a JSON
    // string, takes that side.
    back.file = c.isNew ? picojson::value(std::string(words.notSet)) : c.now;
    return std::u16string(kIndent) + Utf8ToWide(device::DescribeSettingChange(back, words));
}

std::u16string Why(const lang::CLangResMgr& texts, NotCheckedWhy why) {
    switch (why) {
        case NotCheckedWhy::TurnedOff:
            return MessageText(texts, kMsgReadBackTurnedOff, kTextReadBackTurnedOff);
        case NotCheckedWhy::HostNotRefreshed:
            return MessageText(texts, kMsgReadBackNotRefreshed, kTextReadBackNotRefreshed);
        case NotCheckedWhy::FileUnreadable:
            return MessageText(texts, kMsgReadBackFileUnreadable, kTextReadBackFileUnreadable);
        // Both of these, and a value outside the enum, end at the no-answer text below, so there
        // is a reason to show in every case.
        case NotCheckedWhy::PrinterNotAnswering:
        case NotCheckedWhy::None:
            break;
    }
    return MessageText(texts, kMsgReadBackNoAnswer, kTextReadBackNoAnswer);
}

}  // namespace

std::u16string ReadBackParagraph(const lang::CLangResMgr& texts, const procedures::ReadBackOutcome& o,
                                 ReadBackAgainst against) {
    if (o.state == ReadBackState::NotChecked)
        return FillFormat(MessageText(texts, kMsgReadBackNotChecked, kTextReadBackNotChecked),
                          {Why(texts, o.why)});

    std::u16string out;
    // The break goes in front of a line, and only when there is text already, so the paragraph
    // does not start with one.
    auto line = [&](std::u16string_view text) {
        if (!out.empty()) out += u'\n';
        out += text;
    };
    // The texts that name what was compared with.
    const bool snapshot = against == ReadBackAgainst::Snapshot;
    // Each id travels with its own built-in text, so a message that names the reference has to
    // exist twice, once for the file and once for the snapshot.
    auto named = [&](std::int32_t fileId, std::u16string_view fileText, std::int32_t snapshotId,
                     std::u16string_view snapshotText) {
        return snapshot ? MessageText(texts, snapshotId, snapshotText) : MessageText(texts, fileId, fileText);
    };
    // When the state is not Holds and n is 0, there is no setting to count, so the heading only
    // says that parts differ and the part lines below tell which.
    const std::size_t n = o.differences.size();
    if (o.state == ReadBackState::Holds)
        line(named(kMsgReadBackHolds, kTextReadBackHolds, kMsgReadBackSnapshotHolds, kTextReadBackSnapshotHolds));
    else if (n == 1)
        line(named(kMsgReadBackOneDiffers, kTextReadBackOneDiffers, kMsgReadBackSnapshotOneDiffers,
                   kTextReadBackSnapshotOneDiffers));
    else if (n > 1)
        line(FillFormat(named(kMsgReadBackDiffer, kTextReadBackDiffer, kMsgReadBackSnapshotDiffer,
                              kTextReadBackSnapshotDiffer),
                        {Number(n)}));
    else
        line(named(kMsgReadBackPartsDiffer, kTextReadBackPartsDiffer, kMsgReadBackSnapshotPartsDiffer,
                   kTextReadBackSnapshotPartsDiffer));

    const std::string notSet = WideToUtf8(MessageText(texts, kMsgPreviewNotSet, kTextPreviewNotSet));
    const std::string changed =
        WideToUtf8(MessageText(texts, kMsgPreviewSecretChanged, kTextPreviewSecretChanged));
    const device::ChangeWords words{notSet, changed};
    // With 11 differences and a limit of 8, eight are listed and a closing line counts the other
    // 3.
    const std::size_t shown = std::min(n, procedures::kPreviewListedSettings);
    for (std::size_t i = 0; i < shown; ++i) line(DifferenceLine(o.differences[i], words));
    if (n > shown)
        line(std::u16string(kIndent) +
             FillFormat(MessageText(texts, kMsgPreviewMore, kTextPreviewMore), {Number(n - shown)}));
    if (o.documentUnchanged) line(MessageText(texts, kMsgReadBackKeptOrNotRead, kTextReadBackKeptOrNotRead));

    if (o.settingsCompared > 0)
        line(FillFormat(MessageText(texts, kMsgReadBackNetwork, kTextReadBackNetwork),
                        {Number(o.settingsCompared)}));
    // For this part, the logos and the others alike, at most one line is added; a PartCheck value
    // other than Same, Differs and NotCompared adds none. Only Differs has a separate snapshot
    // wording.
    if (o.deviceSettings == PartCheck::Same)
        line(MessageText(texts, kMsgReadBackOwnSame, kTextReadBackOwnSame));
    if (o.deviceSettings == PartCheck::Differs)
        line(named(kMsgReadBackOwnDiffer, kTextReadBackOwnDiffer, kMsgReadBackSnapshotOwnDiffer,
                   kTextReadBackSnapshotOwnDiffer));
    if (o.deviceSettings == PartCheck::NotCompared)
        line(MessageText(texts, kMsgReadBackOwnNotCompared, kTextReadBackOwnNotCompared));
    if (o.logos == PartCheck::Same) line(MessageText(texts, kMsgReadBackLogosSame, kTextReadBackLogosSame));
    if (o.logos == PartCheck::Differs)
        line(named(kMsgReadBackLogosDiffer, kTextReadBackLogosDiffer, kMsgReadBackSnapshotLogosDiffer,
                   kTextReadBackSnapshotLogosDiffer));
    if (o.logos == PartCheck::NotCompared)
        line(MessageText(texts, kMsgReadBackLogosNotCompared, kTextReadBackLogosNotCompared));
    if (o.others == PartCheck::Same)
        line(MessageText(texts, kMsgReadBackOthersSame, kTextReadBackOthersSame));
    if (o.others == PartCheck::Differs)
        line(named(kMsgReadBackOthersDiffer, kTextReadBackOthersDiffer, kMsgReadBackSnapshotOthersDiffer,
                   kTextReadBackSnapshotOthersDiffer));
    if (o.others == PartCheck::NotCompared) line(MessageText(texts, kMsgReadBackOthers, kTextReadBackOthers));
    return out;
}

}  // namespace qnu::ui
