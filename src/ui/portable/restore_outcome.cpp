/*
 * Words the end of a restore that did not complete, from the report it left. TakenPartNames joins
 * part names into a readable list, and RestoreEndText puts such lists into the message chosen by
 * the report's end. A printer that holds only some of the parts is described by one shared lambda,
 * used both for a partly restored printer and after a failed put-back. Whether the snapshot file
 * exists is passed in by the caller, as the disk is not looked at here.
 */
#include "ui/portable/restore_outcome.h"

#include <vector>

#include "lang/module_texts.h"
#include "ui/portable/message_text.h"

namespace qnu::ui {

using namespace lang::texts;
using procedures::RestoreEnd;
using procedures::RestorePart;

namespace {

std::u16string FileNameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"\\/");
    // Both separators count, so "C:\a\b.bak" and "/a/b.bak" both give "b.bak"; a path without one
    // is returned whole.
    return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

}  // namespace

std::u16string RestorePartName(const lang::CLangResMgr& texts, RestorePart part) {
    switch (part) {
        case RestorePart::NetworkSettings:
            return MessageText(texts, kMsgPartNetworkSettings, kTextPartNetworkSettings);
        case RestorePart::Logo:
            return MessageText(texts, kMsgPartLogo, kTextPartLogo);
        case RestorePart::Certificates:
            return MessageText(texts, kMsgPartCertificates, kTextPartCertificates);
        case RestorePart::WebContents:
            return MessageText(texts, kMsgPartWebContents, kTextPartWebContents);
        // None has no name of its own and shares the printer settings text.
        case RestorePart::None:
        case RestorePart::PrinterSettings:
            break;
    }
    return MessageText(texts, kMsgPartPrinterSettings, kTextPartPrinterSettings);
}

std::u16string TakenPartNames(const lang::CLangResMgr& texts, const procedures::RestoreResult& result) {
    // This array fixes the order of the names, whatever order the printer took the parts in. A
    // part missing from it would be left out of the texts.
    static constexpr RestorePart kParts[] = {RestorePart::PrinterSettings, RestorePart::NetworkSettings,
                                             RestorePart::Logo, RestorePart::Certificates,
                                             RestorePart::WebContents};
    std::vector<std::u16string> names;
    for (RestorePart part : kParts)
        if (result.Took(part)) names.push_back(RestorePartName(texts, part));
    std::u16string joined;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // With three names, i = 1 adds a comma and i = 2, the last, adds the joining word: "A, B
        // and C". Two names give "A and B", one stands alone, and none gives an empty string.
        if (i > 0)
            joined += i + 1 < names.size() ? u", " : u" " + MessageText(texts, kMsgPartsAnd, kTextPartsAnd) + u" ";
        joined += names[i];
    }
    return joined;
}

std::u16string RestoreEndText(const lang::CLangResMgr& texts, const procedures::RestoreReport& report,
                              bool snapshotExists) {
    const std::u16string& path = report.snapshot.path;
    const std::u16string name = FileNameOf(path);
    // What the printer holds of the file (and of the snapshot, when a
    // put-back stopped partway) and where the way back is.
    auto partly = [&] {
        // A put-back that stopped partway leaves a mixture, so both lists are given: first what
        // came from the file, then what came from the snapshot.
        std::u16string text =
            report.PutBackStoppedPartway()
                ? FillFormat(MessageText(texts, kMsgPartlyPutBack, kTextPartlyPutBack),
                             {TakenPartNames(texts, report.restore), TakenPartNames(texts, report.putBack)})
                : FillFormat(MessageText(texts, kMsgPartlyRestored, kTextPartlyRestored),
                             {TakenPartNames(texts, report.restore)});
        // The whole path is given, not just the name, since the user has to find the file again
        // later.
        if (snapshotExists && !path.empty())
            text += u"\n\n" + FillFormat(MessageText(texts, kMsgPutBackLater, kTextPutBackLater), {path});
        return text;
    };
    switch (report.end) {
        case RestoreEnd::PartlyRestored:
            return partly();
        case RestoreEnd::PutBack: {
            // A snapshot of a printer that held no logos (or certificates, or
            // web contents) has none to send: those the file gave it stay.
            procedures::RestoreResult left;
            // If the printer took logos and certificates from the file but only logos from the
            // snapshot, `left` holds the certificates alone.
            for (RestorePart part : {RestorePart::Logo, RestorePart::Certificates, RestorePart::WebContents})
                if (report.restore.Took(part) && !report.putBack.Took(part)) left.NoteTaken(part);
            if (left.partsTaken > 0)
                return FillFormat(MessageText(texts, kMsgPutBackPartsLeft, kTextPutBackPartsLeft),
                                  {name, TakenPartNames(texts, left)});
            return FillFormat(MessageText(texts, kMsgPutBackDone, kTextPutBackDone), {name});
        }
        case RestoreEnd::PutBackNotBack:
            return FillFormat(MessageText(texts, kMsgPutBackNotBack, kTextPutBackNotBack), {name});
        case RestoreEnd::PutBackNotConfirmed:
            return FillFormat(MessageText(texts, kMsgPutBackNotConfirmed, kTextPutBackNotConfirmed), {name});
        case RestoreEnd::PutBackFailed: {
            std::u16string why;
            // The reason comes first and the state of the printer follows, as for PartlyRestored.
            // None means no refusal was recorded and gives the not-sent text.
            switch (report.putBackRefusal) {
                case procedures::PutBackRefusal::SnapshotReplaced:
                    why = MessageText(texts, kMsgPutBackReplaced, kTextPutBackReplaced);
                    break;
                case procedures::PutBackRefusal::PrinterNotBack:
                    why = MessageText(texts, kMsgPutBackPrinterNotBack, kTextPutBackPrinterNotBack);
                    break;
                case procedures::PutBackRefusal::None:
                    why = MessageText(texts, kMsgPutBackNotSent, kTextPutBackNotSent);
                    break;
            }
            return why + u"\n\n" + partly();
        }
        // An end without a case above gives no paragraph, so a new RestoreEnd value stays silent
        // until it gets one.
        default:
            return {};
    }
}

}  // namespace qnu::ui
