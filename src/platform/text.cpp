/*
 * Converts between UTF-8 and UTF-16 by way of single code points, and formats UTF-16 text. Each
 * direction decodes one character, replaces what is malformed with U+FFFD, and passes the code
 * point to an Append helper that encodes it. The helpers do no checking, so the decoders must hand
 * them valid values. FormatWide walks its format once and leaves only the integers to snprintf.
 */
#include "platform/text.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace qnu {
namespace {

// Above U+FFFF a surrogate pair is needed. U+1F600 less 0x10000 is 0xF600: the top ten bits, 0x3D,
// give D83D and the low ten, 0x200, give DE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

// The lead byte tells the length, and each following byte carries six bits: U+20AC becomes E2 82
// AC.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

std::u16string Utf8ToWide(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char c = s[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        // Maximal-subpart decoding (Unicode 3.9): an invalid sequence becomes one
        // U+FFFD per maximal valid prefix, as the Windows UTF-8 code page does.
        int len = 0;
        char32_t cp = 0;
        // Bounds for the second byte only. The exceptions below refuse overlong forms (E0, F0),
        // surrogates (ED) and values above U+10FFFF (F4). ED A0 80 thus gives three U+FFFD: ED is
        // refused at A0, then A0 and 80 each stand alone.
        unsigned char lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2, cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3, cp = c & 0x0F;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4, cp = c & 0x07;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        }
        // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence.
        if (len == 0) {
            out.push_back(u'\xFFFD');
            ++i;
            continue;
        }
        int got = 1;
        for (; got < len; ++got) {
            if (i + got >= n) break;
            unsigned char b = s[i + got];
            if (b < lo || b > hi) break;
            lo = 0x80, hi = 0xBF;
            cp = (cp << 6) | (b & 0x3F);
        }
        if (got == len) {
            AppendCodePoint(out, cp);
        } else {
            out.push_back(u'\xFFFD');
        }
        // The byte that broke a sequence is not consumed, so it is decoded afresh: E2 82 41 gives
        // U+FFFD and then "A".
        i += got;
    }
    out.resize(UntilNul(out).size());
    return out;
}

// Unlike Utf8ToWide, this keeps a NUL and what follows it.
std::string WideToUtf8(std::u16string_view wide) {
    std::string out;
    out.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t c = wide[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            // Reverses the pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
            // increment skips the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            // A surrogate without its partner has no UTF-8 form.
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    return out;
}

// Arguments are taken in order by the type the format names, so both must agree. A "%" at the very
// end is copied as it is.
std::u16string FormatWide(std::u16string_view format, ...) {
    std::u16string out;
    va_list args;
    va_start(args, format);
    for (std::size_t i = 0; i < format.size(); ++i) {
        char16_t c = format[i];
        if (c != u'%' || i + 1 >= format.size()) {
            out.push_back(c);
            continue;
        }
        // Collects flags, width and precision for snprintf. Only the integer conversions use it;
        // %s and %c append their argument unchanged.
        std::string spec = "%";
        std::size_t j = i + 1;
        while (j < format.size() && (format[j] == u'-' || format[j] == u'0' || format[j] == u'+' || format[j] == u' '))
            spec.push_back(static_cast<char>(format[j++]));
        while (j < format.size() && ((format[j] >= u'0' && format[j] <= u'9') || format[j] == u'.'))
            spec.push_back(static_cast<char>(format[j++]));
        int longs = 0;
        while (j < format.size() && format[j] == u'l') {
            ++longs;
            ++j;
        }
        if (j >= format.size()) {
            // The format ended inside a conversion: its text is copied and no argument is taken.
            out.append(format.substr(i));
            break;
        }
        char16_t conv = format[j];
        char buf[64];
        switch (conv) {
        case u'%':
            out.push_back(u'%');
            break;
        case u's': {
            const char16_t* s = va_arg(args, const char16_t*);
            out.append(s ? s : u"");
            break;
        }
        case u'c':
            out.push_back(static_cast<char16_t>(va_arg(args, int)));
            break;
        case u'd':
        case u'i':
        case u'u':
        case u'x':
        case u'X':
            // Integers are widened to 64 bits so one length modifier serves all. Unsigned
            // conversions widen from unsigned int, so %x of an int -1 prints ffffffff, not sixteen
            // digits.
            spec += "ll";
            spec.push_back(static_cast<char>(conv));
            if (longs >= 2) {
                std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long long));
            } else if (conv == u'd' || conv == u'i') {
                std::snprintf(buf, sizeof buf, spec.c_str(), static_cast<long long>(va_arg(args, int)));
            } else {
                std::snprintf(buf, sizeof buf, spec.c_str(),
                              static_cast<unsigned long long>(va_arg(args, unsigned int)));
            }
            for (const char* p = buf; *p; ++p) out.push_back(static_cast<char16_t>(*p));
            break;
        default:
            // An unknown conversion is copied as written and takes no argument.
            out.append(format.substr(i, j - i + 1));
            break;
        }
        i = j;
    }
    va_end(args);
    return out;
}

}  // namespace qnu
