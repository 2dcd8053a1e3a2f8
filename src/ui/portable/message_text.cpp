#include "ui/portable/message_text.h"

#include <vector>

#include "lang/module_texts.h"

namespace qnu::ui {

std::u16string MessageText(const lang::CLangResMgr& texts, std::int32_t id, std::u16string_view builtIn) {
    std::u16string text;
    if (texts.GetText(lang::texts::MessageTableOf(id), id, text) != lang::kLangOk) text.assign(builtIn);
    return text;
}

std::u16string FillFormat(std::u16string_view format, std::initializer_list<std::u16string_view> arguments) {
    const std::vector<std::u16string_view> args(arguments);
    std::size_t next = 0;
    std::u16string out;
    out.reserve(format.size());
    for (std::size_t i = 0; i < format.size(); ++i) {
        const char16_t c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out += c;
            continue;
        }
        const std::u16string_view rest = format.substr(i + 1);
        std::size_t length = 0;  // of the conversion after "%"
        if (rest.starts_with(u"s") || rest.starts_with(u"S")) {
            length = 1;
        } else if (rest.starts_with(u"ls")) {
            length = 2;
        } else if (rest.starts_with(u"%")) {
            out += u'%';
            ++i;
            continue;
        }
        if (length == 0) {
            out += c;
            continue;
        }
        // The argument goes straight to the output and is not scanned again, so a "%s" inside a
        // file path stays as it is.
        if (next < args.size()) out += args[next];
        ++next;
        // Skips the conversion; the loop's own step passes the "%". For "%ls" at 0, i becomes 2
        // and then 3.
        i += length;
    }
    return out;
}

}  // namespace qnu::ui
