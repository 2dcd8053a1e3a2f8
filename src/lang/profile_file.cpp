#include "lang/profile_file.h"

#include <algorithm>
#include <new>

#include "platform/file.h"
#include "platform/text.h"

namespace qnu::lang {
namespace {

// Windows-1252, bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsBlank(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r';
}

std::u16string_view Trim(std::u16string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

// Names compare as the platform compares NUL-terminated texts.
bool SameNameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return EqualsIgnoringAsciiCase(UntilNul(a), UntilNul(b));
}

// UTF-8 as the platform reader decodes it: a sequence that the input ends
// inside swallows the rest of the input; otherwise continuation bytes are taken
// one by one, and a byte that is no continuation, an overlong form, a surrogate
// or a value above U+10FFFF ends the sequence as one U+FFFD (the bytes taken so
// far belong to it).
std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = s[i++];
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        const std::size_t more = (lead >= 0xC2 && lead <= 0xDF)   ? 1
                                 : (lead >= 0xE0 && lead <= 0xEF) ? 2
                                 : (lead >= 0xF0 && lead <= 0xF4) ? 3
                                                                  : 0;
        if (more == 0) {
            out.push_back(u'\xFFFD');
            continue;
        }
        if (n - i < more) {
            out.push_back(u'\xFFFD');
            break;
        }
        static constexpr unsigned char kLeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
        char32_t cp = lead & kLeadMask[more];
        bool valid = true;
        for (std::size_t k = 0; k < more; ++k) {
            const unsigned char c = s[i];
            if ((c ^ 0x80) >= 0x40) {
                valid = false;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
            ++i;
            if (k == 0 && more == 3 && (cp < 0x10 || cp >= 0x110)) valid = false;
            if (k == 0 && more == 2 && (cp < 0x20 || (cp >= 0x360 && cp < 0x380))) valid = false;
            if (!valid) break;
        }
        if (!valid) {
            out.push_back(u'\xFFFD');
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < out.size(); ++i) {
        auto lo = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 1 : 0)]);
        auto hi = static_cast<unsigned char>(bytes[2 * i + (bigEndian ? 0 : 1)]);
        out[i] = static_cast<char16_t>(lo | (hi << 8));
    }
    return out;
}

std::u16string DecodeAnsi(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<unsigned char>(bytes[i]);
        out[i] = (b >= 0x80 && b <= 0x9F) ? kCp1252High[b - 0x80] : static_cast<char16_t>(b);
    }
    return out;
}

// Copies `text` up to its first NUL into buffer[0..room-1) and a NUL after it,
// as a bounded copy into the space left does; returns the characters copied.
std::uint32_t CopyBounded(char16_t* buffer, std::u16string_view text, std::uint32_t room) {
    text = UntilNul(text);
    std::uint32_t n = static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), room - 1));
    std::copy_n(text.data(), n, buffer);
    buffer[n] = u'\0';
    return n;
}

}  // namespace

std::u16string ProfileFile::Decode(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return DecodeUtf8(bytes.substr(3));
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFF\xFE") return DecodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && bytes.substr(0, 2) == "\xFE\xFF") return DecodeUtf16(bytes.substr(2), true);
    return DecodeAnsi(bytes);
}

ProfileFile ProfileFile::Parse(std::string_view bytes) {
    ProfileFile file;
    if (bytes.empty()) return file;  // an empty file has not even the unnamed section
    const std::u16string text = Decode(bytes);
    file.m_sections.push_back(Section{});  // the lines before the first header
    Section* current = &file.m_sections.back();

    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = pos;
        while (end < text.size() && !IsLineBreak(text[end])) ++end;
        std::u16string_view line = Trim(std::u16string_view(text).substr(pos, end - pos));
        pos = end;
        while (pos < text.size() && IsLineBreak(text[pos])) ++pos;
        if (line.empty()) continue;

        if (line.front() == u'[') {
            std::size_t close = line.rfind(u']');
            if (close != std::u16string_view::npos && close > 0) {
                file.m_sections.push_back(Section{std::u16string(Trim(line.substr(1, close - 1))), {}});
                current = &file.m_sections.back();
                continue;
            }
        }

        Line entry;
        std::size_t eq = line.find(u'=');
        if (eq == std::u16string_view::npos) {
            entry.key = std::u16string(line);
        } else {
            entry.key = std::u16string(Trim(line.substr(0, eq)));
            entry.hasValue = true;
            entry.value = std::u16string(Trim(line.substr(eq + 1)));
        }
        // Of empty keys in a row only the first one stays.
        if (entry.key.empty() && !current->lines.empty() && UntilNul(current->lines.back().key).empty()) {
            continue;
        }
        current->lines.push_back(std::move(entry));
    }
    return file;
}

ProfileFile ProfileFile::Load(std::u16string_view path) {
    try {
        platform::File f = platform::File::OpenRead(path);
        if (!f) return {};
        std::uint64_t size = 0;
        if (!f.Size(&size) || size == 0 || size > kMaxFileBytes) return {};
        std::string bytes(static_cast<std::size_t>(size), '\0');
        std::size_t got = 0;
        if (!f.ReadFull(bytes.data(), bytes.size(), &got)) return {};
        bytes.resize(got);
        f.Close();
        return Parse(bytes);
    } catch (const std::bad_alloc&) {
        return {};
    }
}

const ProfileFile::Section* ProfileFile::Find(std::u16string_view name) const noexcept {
    for (const Section& s : m_sections) {
        if (SameNameIgnoringCase(s.name, name)) return &s;
    }
    return nullptr;
}

std::uint32_t ProfileFile::ReadSection(std::u16string_view section, char16_t* buffer,
                                       std::uint32_t size) noexcept {
    if (buffer == nullptr || size == 0) return 0;
    if (size == 1) {
        buffer[0] = u'\0';
        return 0;
    }
    const Section* found = Find(section);
    if (found == nullptr) {
        buffer[0] = buffer[1] = u'\0';
        return 0;
    }
    // `room` is what is left of the buffer; every string keeps space for the
    // list's final NUL, and a cut list reports size - 2.
    std::uint32_t room = size;
    std::uint32_t out = 0;
    for (const Line& line : found->lines) {
        if (room <= 2) break;
        std::u16string_view key = UntilNul(line.key);
        if (key.empty() && !line.hasValue) continue;
        if (!key.empty() && key.front() == u';') continue;
        std::uint32_t n = CopyBounded(buffer + out, key, room - 1);
        out += n + 1;
        room -= n + 1;
        if (room < 2) break;
        if (line.hasValue) {
            buffer[out - 1] = u'=';
            n = CopyBounded(buffer + out, line.value, room - 1);
            out += n + 1;
            room -= n + 1;
        }
    }
    buffer[out] = u'\0';
    if (room <= 1) {
        buffer[out - 1] = u'\0';
        return size - 2;
    }
    return out;
}

}  // namespace qnu::lang
