#include "ui/command_texts.h"

#include <string>

#include "platform/text.h"

namespace qnu::ui {

using namespace lang::texts;

std::u16string NotConfirmedText(const lang::CLangResMgr& texts) {
    std::u16string joined;
    bool any = false;
    for (std::int32_t id : {kMsgNotConfirmed1, kMsgNotConfirmed2, kMsgNotConfirmed3}) {
        std::u16string part;
        if (texts.GetText(lang::LangTable::Message, id, part) == lang::kLangOk) any = true;
        if (id != kMsgNotConfirmed1) joined += u'\n';
        joined += part;
    }
    return any ? joined : std::u16string(kTextNotConfirmed);
}

std::u16string RestoreFailureText(const lang::CLangResMgr& texts, const procedures::RestoreResult& result) {
    using procedures::RestoreFault;
    using procedures::RestorePart;
    std::u16string part;
    switch (result.failedPart) {
        case RestorePart::None:
            return {};
        case RestorePart::PrinterSettings:
            part = MessageText(texts, kMsgPartPrinterSettings, kTextPartPrinterSettings);
            break;
        case RestorePart::NetworkSettings:
            part = MessageText(texts, kMsgPartNetworkSettings, kTextPartNetworkSettings);
            break;
        case RestorePart::Logo:
            part = MessageText(texts, kMsgPartLogo, kTextPartLogo);
            break;
        case RestorePart::Certificates:
            part = MessageText(texts, kMsgPartCertificates, kTextPartCertificates);
            break;
        case RestorePart::WebContents:
            part = MessageText(texts, kMsgPartWebContents, kTextPartWebContents);
            break;
    }
    std::u16string how;
    switch (result.fault) {
        case RestoreFault::Refused:
            how = MessageText(texts, kMsgPartRefused, kTextPartRefused);
            break;
        case RestoreFault::Busy:
            how = MessageText(texts, kMsgPartBusy, kTextPartBusy);
            break;
        case RestoreFault::ConnectionLost:
            how = MessageText(texts, kMsgPartConnectionLost, kTextPartConnectionLost);
            break;
        case RestoreFault::None:
        case RestoreFault::NoAnswer:
            how = MessageText(texts, kMsgPartNoAnswer, kTextPartNoAnswer);
            break;
    }
    const std::u16string taken = Utf8ToWide(std::to_string(result.partsTaken));
    const std::u16string total = Utf8ToWide(std::to_string(result.partsTotal));
    return FillFormat(how, {part}) + u" " +
           FillFormat(MessageText(texts, kMsgPartsTaken, kTextPartsTaken), {taken, total});
}

}  // namespace qnu::ui
