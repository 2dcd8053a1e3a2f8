/*
 * Builds the texts around the safety of a restore: the preview of what would change, the questions
 * about a missing or incomplete snapshot, and the put-back question and result. PreviewParagraph
 * takes a finished ChangePreview, settles the cases where nothing changes, picks a heading, then
 * gives the JSON settings in detail and one line for each other group present. PartName supplies
 * group names, VerdictLine the sentence for a verdict, and SettingChangeLines the list of single
 * settings. The functions keep no state and only return text, so acting on an answer is left to
 * the caller.
 */
#include "ui/portable/safety_texts.h"

#include <algorithm>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

using namespace lang::texts;

namespace {

using procedures::BlockGroup;
using procedures::Verdict;

constexpr std::u16string_view kIndent = u"  ";

std::u16string Number(std::size_t n) {
    return Utf8ToWide(std::to_string(n));
}

std::u16string VerdictLine(const lang::CLangResMgr& texts, BlockGroup group, Verdict verdict,
                           std::u16string_view name) {
    const std::u16string n(name);
    switch (verdict) {
        case Verdict::Same:
            return FillFormat(MessageText(texts, kMsgCompareSame, kTextCompareSame), {n});
        case Verdict::Differs:
            // A difference in the printer's own or further settings has its own wording; for the
            // other groups the text is the one for a replaced part.
            return group == BlockGroup::OwnSettings || group == BlockGroup::FurtherSettings
                       ? FillFormat(MessageText(texts, kMsgCompareOwnDiffers, kTextCompareOwnDiffers), {n})
                       : FillFormat(MessageText(texts, kMsgCompareReplaced, kTextCompareReplaced), {n});
        case Verdict::NotCompared:
            return FillFormat(MessageText(texts, kMsgCompareNotCompared, kTextCompareNotCompared), {n});
        case Verdict::Unparsed:
            return FillFormat(MessageText(texts, kMsgCompareUnparsed, kTextCompareUnparsed), {n});
        // Refused leaves the switch for the return below, which also serves a value outside the
        // enum.
        case Verdict::Refused:
            break;
    }
    return FillFormat(MessageText(texts, kMsgCompareRefused, kTextCompareRefused), {n});
}

// The order the paragraph names the parts in: what a technician checks first.
constexpr BlockGroup kGroupOrder[] = {BlockGroup::OwnSettings,  BlockGroup::FurtherSettings,
                                      BlockGroup::PrinterData,  BlockGroup::Logos,
                                      BlockGroup::Certificates, BlockGroup::WebContents,
                                      BlockGroup::HostData,     BlockGroup::ModuleData,
                                      BlockGroup::UnknownKind};

}  // namespace

std::u16string PartName(const lang::CLangResMgr& texts, procedures::BlockGroup group) {
    switch (group) {
        case BlockGroup::JsonSettings:
            return MessageText(texts, kMsgGroupJsonSettings, kTextGroupJsonSettings);
        case BlockGroup::OwnSettings:
            return MessageText(texts, kMsgGroupOwnSettings, kTextGroupOwnSettings);
        case BlockGroup::FurtherSettings:
            return MessageText(texts, kMsgGroupFurtherSettings, kTextGroupFurtherSettings);
        case BlockGroup::PrinterData:
            return MessageText(texts, kMsgGroupPrinterData, kTextGroupPrinterData);
        case BlockGroup::Logos:
            return MessageText(texts, kMsgGroupLogos, kTextGroupLogos);
        case BlockGroup::Certificates:
            return MessageText(texts, kMsgGroupCertificates, kTextGroupCertificates);
        case BlockGroup::WebContents:
            return MessageText(texts, kMsgGroupWebContents, kTextGroupWebContents);
        case BlockGroup::HostData:
            return MessageText(texts, kMsgGroupHostData, kTextGroupHostData);
        case BlockGroup::ModuleData:
            return MessageText(texts, kMsgGroupModuleData, kTextGroupModuleData);
        // UnknownKind shares the closing return with values outside the enum, so no group is left
        // without a name.
        case BlockGroup::UnknownKind:
            break;
    }
    return MessageText(texts, kMsgGroupUnknownKind, kTextGroupUnknownKind);
}

ChangeWordTexts ChangeWordsOf(const lang::CLangResMgr& texts) {
    auto utf8 = [&](std::int32_t id, std::u16string_view fallback) { return WideToUtf8(MessageText(texts, id, fallback)); };
    // The values are matched to the members of ChangeWordTexts by position. All six are strings,
    // so swapping two would still compile and show the wrong word.
    return {utf8(kMsgPreviewNotSet, kTextPreviewNotSet),     utf8(kMsgPreviewSecretChanged, kTextPreviewSecretChanged),
            utf8(kMsgValueRemoved, kTextValueRemoved),       utf8(kMsgValueList, kTextValueList),
            utf8(kMsgValueObject, kTextValueObject),         utf8(kMsgValueOneMember, kTextValueOneMember)};
}

std::vector<std::u16string> SettingChangeLines(const lang::CLangResMgr& texts,
                                               const std::vector<device::SettingChange>& changes,
                                               std::size_t compared, std::size_t listed) {
    std::vector<std::u16string> lines;
    // Without changes there is not even a heading, so the caller has to word that case itself, as
    // PreviewParagraph does.
    if (changes.empty()) return lines;
    const std::u16string name = PartName(texts, BlockGroup::JsonSettings);
    // The singular text takes two values and the plural three: for 3 changes among 40 compared
    // settings the plural gets the name, 3 and 40, while the singular gets only the name and 40.
    lines.push_back(changes.size() == 1
                        ? FillFormat(MessageText(texts, kMsgCompareOneSetting, kTextCompareOneSetting),
                                     {name, Number(compared)})
                        : FillFormat(MessageText(texts, kMsgCompareSettings, kTextCompareSettings),
                                     {name, Number(changes.size()), Number(compared)}));
    // Kept in a local so that the strings last through the loop that calls Words().
    const ChangeWordTexts words = ChangeWordsOf(texts);
    // With 11 changes and `listed` at 8 the result has 10 lines: the heading, eight settings and
    // one line counting the other 3. With `listed` at 0 only the heading and the count remain.
    const std::size_t shown = std::min(changes.size(), listed);
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back(std::u16string(kIndent) +
                        Utf8ToWide(device::DescribeSettingChange(changes[i], words.Words())));
    if (changes.size() > shown) {
        lines.push_back(std::u16string(kIndent) +
                        FillFormat(MessageText(texts, kMsgPreviewMore, kTextPreviewMore),
                                   {Number(changes.size() - shown)}));
    }
    return lines;
}

std::u16string PreviewParagraph(const lang::CLangResMgr& texts, const procedures::ChangePreview& p,
                                std::size_t listed) {
    // These two tests have different texts, and their order decides when both hold: NothingChanges
    // is asked first and wins.
    if (p.NothingChanges()) return MessageText(texts, kMsgPreviewNothing, kTextPreviewNothing);
    if (p.AllSame()) return MessageText(texts, kMsgCompareNothingEarlier, kTextCompareNothingEarlier);

    std::u16string out;
    auto line = [&](std::u16string_view text) {
        if (!out.empty()) out += u'\n';
        out += text;
    };
    const auto json = p.GroupVerdict(BlockGroup::JsonSettings);
    // Without the printer's current settings there is nothing to hold the JSON settings against,
    // and the heading says so. If the preview has no JSON settings, that does not matter and a
    // usual heading is used.
    if (json && !p.currentAvailable) {
        line(MessageText(texts, kMsgPreviewUnavailable, kTextPreviewUnavailable));
    } else {
        line(p.source == procedures::NowSource::Earlier ? MessageText(texts, kMsgCompareEarlier, kTextCompareEarlier)
                                                    : MessageText(texts, kMsgPreviewHeading, kTextPreviewHeading));
    }
    if (json) {
        const std::u16string name = PartName(texts, BlockGroup::JsonSettings);
        // Changes are listed if there are some. With none, the line saying the settings are the
        // same needs at least one compared setting; otherwise neither is written, so equality is
        // not claimed for settings that were not compared.
        if (!p.settings.empty()) {
            for (const std::u16string& l : SettingChangeLines(texts, p.settings, p.settingsCompared, listed))
                line(l);
        } else if (p.currentAvailable && p.settingsCompared > 0) {
            line(FillFormat(MessageText(texts, kMsgCompareSettingsSame, kTextCompareSettingsSame),
                            {name, Number(p.settingsCompared)}));
        }
        // Parts of the JSON settings that were not compared say so on a line of their own.
        for (Verdict v : {Verdict::NotCompared, Verdict::Unparsed, Verdict::Refused})
            if (p.Any(BlockGroup::JsonSettings, v)) line(VerdictLine(texts, BlockGroup::JsonSettings, v, name));
    }
    // JSON settings are not in kGroupOrder because they were handled above. Another group missing
    // from that array would go unmentioned.
    for (BlockGroup group : kGroupOrder) {
        const auto verdict = p.GroupVerdict(group);
        // No verdict means the preview has nothing for this group, so it gets no line.
        if (!verdict) continue;
        std::u16string name = PartName(texts, group);
        // In this loop only certificates show a count, and only from two on: three give the name
        // followed by " (3)".
        if (const std::size_t n = p.GroupCount(group); group == BlockGroup::Certificates && n > 1)
            name += u" (" + Number(n) + u")";
        line(VerdictLine(texts, group, *verdict, name));
    }
    if (p.NetworkChanges())
        line(MessageText(texts, kMsgPreviewNetworkChanges, kTextPreviewNetworkChanges));
    return out;
}

std::u16string NoSnapshotQuestion(const lang::CLangResMgr& texts, procedures::SnapshotStep step,
                                  std::u16string_view folder, std::u16string_view path) {
    using procedures::SnapshotStep;
    std::u16string why;
    switch (step) {
        case SnapshotStep::Folder:
            // An empty folder would leave a gap in the sentence, so a text of its own takes its
            // place.
            why = FillFormat(MessageText(texts, kMsgSnapshotFolder, kTextSnapshotFolder),
                             {folder.empty() ? MessageText(texts, kMsgSnapshotNoFolder, kTextSnapshotNoFolder)
                                             : std::u16string(folder)});
            break;
        case SnapshotStep::Backup:
            why = MessageText(texts, kMsgSnapshotBackup, kTextSnapshotBackup);
            break;
        case SnapshotStep::Save:
            why = FillFormat(MessageText(texts, kMsgSnapshotSave, kTextSnapshotSave), {folder});
            break;
        // Steps other than the three above get the check text, which names the snapshot's path
        // instead of the folder.
        default:
            why = FillFormat(MessageText(texts, kMsgSnapshotCheck, kTextSnapshotCheck), {path});
            break;
    }
    // The reason is filled into the first message, and the question follows as a paragraph of its
    // own.
    return FillFormat(MessageText(texts, kMsgNoSnapshot, kTextNoSnapshot), {why}) + u"\n\n" +
           MessageText(texts, kMsgNoSnapshotQuestion, kTextNoSnapshotQuestion);
}

std::u16string SnapshotWithoutLogosQuestion(const lang::CLangResMgr& texts) {
    return MessageText(texts, kMsgSnapshotNoLogos, kTextSnapshotNoLogos);
}

std::u16string PutBackQuestion(const lang::CLangResMgr& texts, std::u16string_view name) {
    return FillFormat(MessageText(texts, kMsgPutBackQuestion, kTextPutBackQuestion), {name});
}

std::u16string PutBackOutcome(const lang::CLangResMgr& texts, bool putBack, std::u16string_view name,
                              std::u16string_view path) {
    // Success needs only the snapshot's name; failure gives the path, so that the user can find
    // the file. Callers therefore pass both.
    return putBack ? FillFormat(MessageText(texts, kMsgPutBack, kTextPutBack), {name})
                   : FillFormat(MessageText(texts, kMsgPutBackFailed, kTextPutBackFailed), {path});
}

}  // namespace qnu::ui
