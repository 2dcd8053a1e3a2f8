#include "ui/command_texts.h"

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

}  // namespace qnu::ui
