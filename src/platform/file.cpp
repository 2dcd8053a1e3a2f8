#include "platform/file.h"

#include <atomic>
#include <chrono>
#include <cstdint>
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

namespace {

constexpr int kTempNameAttempts = 64;

// "~qnu" and eight hexadecimal digits, ".tmp": short, so that a target whose
// own name is as long as the folder allows still gets a temporary beside it.
std::u16string TempNameBeside(std::u16string_view path, std::uint32_t number) {
    const std::size_t cut = path.find_last_of(u"/\\:");
    std::u16string temp(cut == std::u16string_view::npos ? std::u16string_view() : path.substr(0, cut + 1));
    temp += u"~qnu";
    for (int shift = 28; shift >= 0; shift -= 4) temp += u"0123456789abcdef"[(number >> shift) & 0xF];
    temp += u".tmp";
    return temp;
}

// Differs from call to call and from process to process; the exclusive
// create, not this number, is what keeps the name to ourselves.
std::uint32_t TempNameSeed() {
    static std::atomic<std::uint32_t> counter{0};
    std::uint64_t x =
        static_cast<std::uint64_t>(std::chrono::high_resolution_clock::now().time_since_epoch().count()) ^
        (std::uint64_t{counter.fetch_add(1)} << 32) ^ reinterpret_cast<std::uintptr_t>(&counter);
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdull;
    x ^= x >> 33;
    return static_cast<std::uint32_t>(x);
}

// Creates a temporary file of its own beside `path`, never through a name
// that exists (a link planted there included).
File CreateTempBeside(std::u16string_view path, std::u16string& temp) {
    File f;
    const std::uint32_t seed = TempNameSeed();
    for (int attempt = 0; attempt < kTempNameAttempts && !f; ++attempt) {
        temp = TempNameBeside(path, seed + static_cast<std::uint32_t>(attempt) * 0x9E3779B9u);
        bool taken = false;
        f = File::CreateNew(temp, &taken);
        if (!f && !taken) break;
    }
    return f;
}

}  // namespace

// The same temporary file a save would write first, created and removed again.
bool FolderTakesNewFile(std::u16string_view path) {
    if (path.empty()) return false;
    std::u16string temp;
    if (!CreateTempBeside(path, temp)) return false;
    RemoveFile(temp);
    return true;
}

SaveResult WriteFileAtomically(std::u16string_view path, const void* data, std::size_t count, AtLink link) {
    return WriteFileAtomically(path, [&](File& f) { return f.Write(data, count); }, link);
}

SaveResult WriteFileAtomically(std::u16string_view path, const std::function<bool(File&)>& write,
                               AtLink link) {
    if (path.empty()) return SaveResult::CreateFailed;
    std::u16string target;
    File through;
    switch (detail::ExamineSaveTarget(path, link, &target, &through)) {
        case detail::TargetKind::Refused:
            return SaveResult::CreateFailed;
        case detail::TargetKind::Device:
            // A rename would put a file in the device's place: the bytes go through it.
            return write(through) ? SaveResult::Ok : SaveResult::WriteFailed;
        default:
            break;
    }
    std::u16string temp;
    File f = CreateTempBeside(target, temp);
    if (!f) return SaveResult::CreateFailed;
    if (!write(f)) {
        f.Close();
        RemoveFile(temp);
        return SaveResult::WriteFailed;
    }
    f.Close();
    if (!MoveReplacing(temp, target)) {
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
