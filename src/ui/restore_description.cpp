/*
 * Builds two texts: the description of a backup file and the name proposed for a new one.
 * DescribeBakFile takes each header field through HeaderText, where a failed read or conversion
 * gives an empty string, then asks the file which contents it holds and joins their names with
 * commas. A missing part leaves its place in the text empty and does not stop the rest.
 */
#include "ui/restore_description.h"

#include <windows.h>

#include "platform/text.h"
#include "qnu/bak_file.h"

namespace qnu::ui {
namespace {

// A header text: up to its first CR or NUL, from the thread's code page.
std::u16string HeaderText(IBakFile& file, int field) {
    ByteString bytes;
    if (file.GetProperty(field, 0, bytes) != bak::kOk) return {};
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    text = UntilNul(text);
    if (auto cr = text.find('\r'); cr != std::string_view::npos) text = text.substr(0, cr);
    if (text.empty()) return {};
    // The first call asks for the length. As the byte count is passed explicitly, no NUL is
    // counted and the string gets exactly n characters. The function fails on a length of 0, so
    // empty text has to return before this.
    const int n =
        MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (n <= 0) return {};
    std::u16string wide(static_cast<std::size_t>(n), u'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, text.data(), static_cast<int>(text.size()),
                        reinterpret_cast<wchar_t*>(wide.data()), n);
    return wide;
}

// A successful read is not enough here: the first byte must also be nonzero, and the size is
// checked before that byte is touched.
bool HasMarkedContent(IBakFile& file, int type) {
    ByteString out;
    return file.GetProperty(type, bak::kAnySubId, out) == bak::kOk && out.size() > 0 && out.data()[0] != 0;
}

// Goes by the return code alone, so a successful read counts whatever bytes it gives.
bool HasContent(IBakFile& file, int type, int subId) {
    ByteString out;
    return file.GetProperty(type, subId, out) == bak::kOk;
}

}  // namespace

std::u16string DescribeBakFile(IBakFile& file) {
    const std::u16string model = HeaderText(file, bak::kFieldModel);
    const std::u16string firmware = HeaderText(file, bak::kFieldFirmware);
    const std::u16string date = HeaderText(file, bak::kFieldDate);

    std::u16string names;
    auto add = [&names](std::u16string_view name) {
        if (!names.empty()) names += u',';
        names += name;
    };
    if (HasMarkedContent(file, bak::kTypeLogo)) add(u"Logo Data");
    if (HasMarkedContent(file, bak::kTypePrinterSettings)) add(u"Printer Settings");
    if (HasContent(file, bak::kTypeCertificate, 1)) add(u"Certificate");
    if (HasContent(file, bak::kTypeCertificate, 2)) add(u"Web Contents");
    const std::u16string list = names.empty() ? std::u16string() : u"(" + names + u")";

    // An empty list still leaves the second CR in place, so the text keeps its three lines.
    return FormatWide(u"%s %s\r%s\r%s", model.c_str(), firmware.c_str(), date.c_str(), list.c_str());
}

std::u16string DefaultBackupFileName(std::u16string_view model, const platform::LocalTime& now) {
    const std::u16string m(model);
    return FormatWide(u"%s_%04d%02d%02d%02d%02d.BAK", m.c_str(), now.year, now.month, now.day, now.hour,
                      now.minute);
}

}  // namespace qnu::ui
