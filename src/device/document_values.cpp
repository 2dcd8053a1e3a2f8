#include "device/document_values.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace qnu::device {
namespace {

constexpr std::uint32_t kMaxDocumentValue = 64u << 20;

std::uint32_t Length32(std::string_view text) {
    return text.size() > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                                   : static_cast<std::uint32_t>(text.size());
}

}  // namespace

int ReadDocumentValue(host::IHostDocument* document, std::string_view path, std::string& text) noexcept {
    text.clear();
    if (!document) return kErrNoDocument;
    host::IDocumentAccessor* accessor = nullptr;
    int r = document->GetAccessor(host::kAccessorCurrent, &accessor);
    if (r != host::kDocOk) return r;
    if (!accessor) return kErrNoDocument;
    std::uint32_t needed = 0;
    r = accessor->GetValue(path.data(), Length32(path), nullptr, 0, &needed);
    if (r != host::kDocBufferTooSmall) return r;
    // A value is a short text; a host asking for more is not believed (and
    // needed + 1 must not wrap on a 32-bit build).
    if (needed > kMaxDocumentValue) return host::kDocBufferTooSmall;
    try {
        // One byte more than asked for, always zero, so the text ends even
        // when the host fills the whole buffer without a terminator.
        std::string buffer(static_cast<std::size_t>(needed) + 1, '\0');
        r = accessor->GetValue(path.data(), Length32(path), buffer.data(), needed, &needed);
        if (r == host::kDocOk) text.assign(buffer.c_str(), std::strlen(buffer.c_str()));
        return r;
    } catch (...) {
        text.clear();
        return host::kDocBufferTooSmall;
    }
}

int WriteDocumentValue(host::IHostDocument* document, int index, std::string_view path,
                       std::string_view value) noexcept {
    if (!document) return kErrNoDocument;
    host::IDocumentAccessor* accessor = nullptr;
    const int r = document->GetAccessor(index, &accessor);
    if (r != host::kDocOk) return r;
    if (!accessor) return kErrNoDocument;
    if (accessor->SetValue(path.data(), Length32(path), value.data(), Length32(value)) == host::kDocOk) {
        return host::kDocOk;
    }
    return accessor->AddValue(path.data(), Length32(path), value.data(), Length32(value));
}

bool HasDocumentValue(host::IHostDocument* document, std::string_view path) noexcept {
    std::string ignored;
    return ReadDocumentValue(document, path, ignored) == host::kDocOk;
}

int ReadDocumentModelName(host::IHostDocument* document, std::string& name) noexcept {
    const auto path = HasDocumentValue(document, kPathModelName) ? kPathTypeName : kPathProductName;
    return ReadDocumentValue(document, path, name);
}

}  // namespace qnu::device
