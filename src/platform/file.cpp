#include "platform/file.h"

#include <mutex>

namespace qnu::platform {
namespace {
std::mutex g_hookMutex;
FileFaultHook g_hook;
}  // namespace

void SetFileFaultHook(FileFaultHook hook) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

bool detail::FileFault(FileOp op, std::u16string_view path) {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    return g_hook && g_hook(op, path);
}

File::File(File&& other) noexcept : m_handle(other.m_handle), m_path(std::move(other.m_path)) {
    other.m_handle = kInvalid;
}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        Close();
        m_handle = other.m_handle;
        m_path = std::move(other.m_path);
        other.m_handle = kInvalid;
    }
    return *this;
}

bool File::ReadFull(void* buffer, std::size_t count, std::size_t* got) noexcept {
    std::size_t total = 0;
    auto* p = static_cast<unsigned char*>(buffer);
    while (total < count) {
        std::size_t n = 0;
        if (!Read(p + total, count - total, &n)) {
            *got = total;
            return false;
        }
        if (n == 0) break;
        total += n;
    }
    *got = total;
    return true;
}

SaveResult WriteFileAtomically(std::u16string_view path, const void* data, std::size_t count) {
    return WriteFileAtomically(path, [&](File& f) { return f.Write(data, count); });
}

SaveResult WriteFileAtomically(std::u16string_view path, const std::function<bool(File&)>& write) {
    std::u16string temp(path);
    temp += u".tmp~";
    {
        File f = File::Create(temp, true);
        if (!f) return SaveResult::CreateFailed;
        if (!write(f)) {
            f.Close();
            RemoveFile(temp);
            return SaveResult::WriteFailed;
        }
    }
    if (!MoveReplacing(temp, path)) {
        RemoveFile(temp);
        return SaveResult::CreateFailed;
    }
    return SaveResult::Ok;
}

bool ReadWholeFile(std::u16string_view path, std::string* out) {
    out->clear();
    File f = File::OpenRead(path);
    if (!f) return false;
    std::uint64_t size = 0;
    if (!f.Size(&size) || size > (1ull << 31)) return false;
    out->resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    if (!f.ReadFull(out->data(), out->size(), &got)) return false;
    out->resize(got);
    return true;
}

bool WriteWholeFile(std::u16string_view path, std::string_view data) {
    File f = File::Create(path, true);
    return f && f.Write(data.data(), data.size());
}

}  // namespace qnu::platform
