#include "ui/portable/backup_texts.h"

#include "qnu/bak_file.h"

#include <string>

#include "lang/module_texts.h"
#include "platform/text.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

using namespace lang::texts;

std::u16string BackupFailureText(const lang::CLangResMgr& texts, const procedures::BackupResult& result) {
    using procedures::BackupFault;
    using procedures::BackupPart;
    using procedures::BackupSource;
    auto text = [&texts](std::int32_t id, std::u16string_view builtIn) {
        return MessageText(texts, id, builtIn);
    };
    auto part = [&text](BackupPart which) {
        switch (which) {
            case BackupPart::Logo:
                return text(kMsgBackupPartLogo, kTextBackupPartLogo);
            case BackupPart::StoredLogos:
                return text(kMsgBackupPartStoredLogos, kTextBackupPartStoredLogos);
            case BackupPart::SiblingData:
                return text(kMsgBackupPartSiblingData, kTextBackupPartSiblingData);
            case BackupPart::WebContents:
                return text(kMsgBackupPartWebContents, kTextBackupPartWebContents);
            case BackupPart::HostData:
                return text(kMsgBackupPartHostData, kTextBackupPartHostData);
            case BackupPart::Certificates:
                return text(kMsgBackupPartCertificates, kTextBackupPartCertificates);
            case BackupPart::NetworkSettings:
                return text(kMsgBackupPartNetworkSettings, kTextBackupPartNetworkSettings);
            case BackupPart::SiblingSettings:
                return text(kMsgBackupPartSiblingSettings, kTextBackupPartSiblingSettings);
            case BackupPart::FurtherSettings:
                return text(kMsgBackupPartFurtherSettings, kTextBackupPartFurtherSettings);
            case BackupPart::File:
                return text(kMsgBackupPartFile, kTextBackupPartFile);
            // The printer settings name also serves a part value not listed above, so a new part
            // needs its own case to be named rightly.
            default:
                return text(kMsgBackupPartPrinterSettings, kTextBackupPartPrinterSettings);
        }
    };
    const std::u16string answer = Utf8ToWide(std::to_string(result.answer));
    // Who answered what, as 390 and 391 name it.
    auto answered = [&]() {
        if (result.source == BackupSource::Sibling) {
            // The two sibling texts take different arguments: without a name only the answer is
            // passed, with one the name comes first and the answer second. FillFormat goes by
            // position, so a translated text must keep that order.
            if (result.sibling.empty())
                return FillFormat(text(kMsgBackupUnnamedAnswered, kTextBackupUnnamedAnswered), {answer});
            return FillFormat(text(kMsgBackupSiblingAnswered, kTextBackupSiblingAnswered),
                              {result.sibling, answer});
        }
        return FillFormat(text(kMsgBackupHostAnswered, kTextBackupHostAnswered), {answer});
    };
    // Must come before failedPart is read: a record without a failed part gives an empty string,
    // whatever its fault says.
    if (!result.HasFailedPart()) return {};
    const std::u16string name = part(result.failedPart);
    switch (result.fault) {
        case BackupFault::Unreachable:
            return FillFormat(text(kMsgBackupUnreachable, kTextBackupUnreachable), {name, answered()});
        case BackupFault::NeverDelivered: {
            const std::u16string who =
                result.sibling.empty()
                    ? text(kMsgBackupUnnamedSibling, kTextBackupUnnamedSibling)
                    : FillFormat(text(kMsgBackupSibling, kTextBackupSibling), {result.sibling});
            return FillFormat(text(kMsgBackupNeverDelivered, kTextBackupNeverDelivered), {name, who});
        }
        case BackupFault::TooLarge:
            return FillFormat(text(kMsgBackupTooLarge, kTextBackupTooLarge), {name});
        // This fault and the four after it name the file by its path; the part name is not used.
        case BackupFault::CannotOpen:
            return FillFormat(text(kMsgBackupLogoCannotOpen, kTextBackupLogoCannotOpen), {result.path});
        case BackupFault::NotALogo:
            return FillFormat(text(kMsgBackupNotALogo, kTextBackupNotALogo), {result.path});
        case BackupFault::ReadFailed:
            return FillFormat(text(kMsgBackupLogoReadFailed, kTextBackupLogoReadFailed), {result.path});
        case BackupFault::CannotCreate:
            return FillFormat(text(kMsgBackupCannotCreate, kTextBackupCannotCreate), {result.path});
        case BackupFault::WriteFailed:
            return FillFormat(text(kMsgBackupWriteFailed, kTextBackupWriteFailed), {result.path});
        // Both leave the switch for the general text below, so a record that names a part but no
        // fault is still reported with its answer number.
        case BackupFault::Answered:
        case BackupFault::None:
            break;
    }
    return FillFormat(text(kMsgBackupAnswered, kTextBackupAnswered), {name, answered()});
}

std::u16string BackupLeftOutText(const lang::CLangResMgr& texts, const TickedOptions& ticked,
                                 std::span<const ContentEntry> table) {
    auto holds = [&table](std::uint8_t kind, std::uint8_t subId) {
        for (const ContentEntry& e : table) {
            if (e.IsEndMarker()) break;
            if (e.m_kind == kind && e.m_subId == subId) return true;
        }
        return false;
    };
    struct Option {
        const std::u16string& name;
        bool held;
        std::int32_t id;
        std::u16string_view builtIn;
    };
    const Option options[] = {
        // The printer's own settings or its network settings: either is the option's content.
        {ticked.printerSettings,
         holds(bak::kKindSettingsData, 2) || holds(bak::kKindPrinterSettings, bak::kSubIdNetworkSettings),
         kMsgLeftOutSettings, kTextLeftOutSettings},
        {ticked.webContents, holds(bak::kKindCertificate, bak::kSubIdWebContents), kMsgLeftOutWebContents,
         kTextLeftOutWebContents},
        {ticked.certificate, holds(bak::kKindCertificate, bak::kSubIdCertificate), kMsgLeftOutCertificate,
         kTextLeftOutCertificate},
    };
    std::u16string lines;
    for (const Option& o : options) {
        if (o.name.empty() || o.held) continue;
        lines += u"\n" + FillFormat(MessageText(texts, o.id, o.builtIn), {o.name});
    }
    return lines.empty() ? lines : MessageText(texts, kMsgLeftOut, kTextLeftOut) + lines;
}

}  // namespace qnu::ui
