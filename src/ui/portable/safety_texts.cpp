#include "ui/portable/safety_texts.h"

#include <algorithm>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

using namespace lang::texts;
using procedures::DeviceBytes;

namespace {

constexpr std::u16string_view kIndent = u"  ";

std::u16string Number(std::size_t n) {
    return Utf8ToWide(std::to_string(n));
}

struct DeviceTexts {
    std::int32_t unchanged, replaced, unknown;
    std::u16string_view unchangedText, replacedText, unknownText;
};

std::u16string DeviceLine(const lang::CLangResMgr& texts, DeviceBytes state, const DeviceTexts& t) {
    switch (state) {
        case DeviceBytes::Unchanged:
            return MessageText(texts, t.unchanged, t.unchangedText);
        case DeviceBytes::Replaced:
            return MessageText(texts, t.replaced, t.replacedText);
        case DeviceBytes::Unknown:
            return MessageText(texts, t.unknown, t.unknownText);
        case DeviceBytes::Absent:
            break;
    }
    return {};
}

}  // namespace

std::vector<std::u16string> SettingChangeLines(const lang::CLangResMgr& texts,
                                               const std::vector<device::SettingChange>& changes,
                                               std::size_t listed) {
    std::vector<std::u16string> lines;
    if (changes.empty()) return lines;
    lines.push_back(changes.size() == 1
                        ? MessageText(texts, kMsgPreviewOneSetting, kTextPreviewOneSetting)
                        : FillFormat(MessageText(texts, kMsgPreviewSettings, kTextPreviewSettings),
                                     {Number(changes.size())}));
    const std::string notSet = WideToUtf8(MessageText(texts, kMsgPreviewNotSet, kTextPreviewNotSet));
    const std::string changed =
        WideToUtf8(MessageText(texts, kMsgPreviewSecretChanged, kTextPreviewSecretChanged));
    const device::ChangeWords words{notSet, changed};
    const std::size_t shown = std::min(changes.size(), listed);
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back(std::u16string(kIndent) +
                        Utf8ToWide(device::DescribeSettingChange(changes[i], words)));
    if (changes.size() > shown) {
        lines.push_back(std::u16string(kIndent) +
                        FillFormat(MessageText(texts, kMsgPreviewMore, kTextPreviewMore),
                                   {Number(changes.size() - shown)}));
    }
    return lines;
}

std::u16string PreviewParagraph(const lang::CLangResMgr& texts, const procedures::ChangePreview& p) {
    if (!p.currentAvailable) return MessageText(texts, kMsgPreviewUnavailable, kTextPreviewUnavailable);
    if (p.NothingChanges()) return MessageText(texts, kMsgPreviewNothing, kTextPreviewNothing);

    std::u16string out = MessageText(texts, kMsgPreviewHeading, kTextPreviewHeading);
    auto line = [&](std::u16string_view text) {
        out += u'\n';
        out += text;
    };
    if (p.settings.empty()) line(MessageText(texts, kMsgPreviewNoSettings, kTextPreviewNoSettings));
    for (const std::u16string& l : SettingChangeLines(texts, p.settings, procedures::kPreviewListedSettings))
        line(l);
    if (p.jsonUnreadable) line(MessageText(texts, kMsgPreviewUnreadable, kTextPreviewUnreadable));
    static constexpr DeviceTexts kOwn{kMsgPreviewOwnUnchanged, kMsgPreviewOwnReplaced,
                                      kMsgPreviewOwnUnknown,   kTextPreviewOwnUnchanged,
                                      kTextPreviewOwnReplaced, kTextPreviewOwnUnknown};
    static constexpr DeviceTexts kFurther{kMsgPreviewFurtherUnchanged, kMsgPreviewFurtherReplaced,
                                          kMsgPreviewFurtherUnknown,   kTextPreviewFurtherUnchanged,
                                          kTextPreviewFurtherReplaced, kTextPreviewFurtherUnknown};
    if (p.deviceSettings != DeviceBytes::Absent) line(DeviceLine(texts, p.deviceSettings, kOwn));
    if (p.furtherSettings != DeviceBytes::Absent) line(DeviceLine(texts, p.furtherSettings, kFurther));
    if (p.networkSettings) {
        line(p.networkChanges
                 ? MessageText(texts, kMsgPreviewNetworkChanges, kTextPreviewNetworkChanges)
                 : MessageText(texts, kMsgPreviewNetworkUnchanged, kTextPreviewNetworkUnchanged));
    }
    std::u16string replaced;
    auto item = [&](const std::u16string& what) {
        if (!replaced.empty()) replaced += u", ";
        replaced += what;
    };
    if (p.logos > 0) item(MessageText(texts, kMsgPreviewLogos, kTextPreviewLogos));
    if (p.certificates == 1) item(MessageText(texts, kMsgPreviewOneCertificate, kTextPreviewOneCertificate));
    if (p.certificates > 1) {
        item(FillFormat(MessageText(texts, kMsgPreviewCertificates, kTextPreviewCertificates),
                        {Number(p.certificates)}));
    }
    if (p.webContents) item(MessageText(texts, kMsgPreviewWebContents, kTextPreviewWebContents));
    if (!replaced.empty())
        line(FillFormat(MessageText(texts, kMsgPreviewReplaced, kTextPreviewReplaced), {replaced}));
    return out;
}

std::u16string NoSnapshotQuestion(const lang::CLangResMgr& texts, procedures::SnapshotStep step,
                                  std::u16string_view folder, std::u16string_view path) {
    using procedures::SnapshotStep;
    std::u16string why;
    switch (step) {
        case SnapshotStep::Folder:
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
        default:
            why = FillFormat(MessageText(texts, kMsgSnapshotCheck, kTextSnapshotCheck), {path});
            break;
    }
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
    return putBack ? FillFormat(MessageText(texts, kMsgPutBack, kTextPutBack), {name})
                   : FillFormat(MessageText(texts, kMsgPutBackFailed, kTextPutBackFailed), {path});
}

}  // namespace qnu::ui
