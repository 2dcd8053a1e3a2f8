// Version-1 BAK files from anywhere: open, read both blocks, ask every property.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "bakfile/bak_file_v1.h"
#include "platform/file.h"
#include "platform/text.h"

namespace {

const std::u16string& Path() {
    static const std::u16string path =
        qnu::Utf8ToWide("/tmp/fuzz_bakfile_v1_" + std::to_string(getpid()) + ".bak");
    return path;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

bool IsFileCode(int r) {
    return r <= 0 && r >= -8;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qnu;
    if (!platform::WriteWholeFile(Path(), std::string_view(reinterpret_cast<const char*>(data), size)))
        return 0;
    CBakFileV1 file;
    const int opened = file.Open(Path());
    Check(IsFileCode(opened));
    if (opened == bak::kOk) Check(file.CrcComputed() && file.ComputedCrc() == file.StoredCrc());
    ByteString out;
    for (int kind : {0, 1, 6, 7, 8, 9, 203}) {
        const int r = file.ReadContent(kind, -1, out);
        Check(IsFileCode(r));
        if (r == bak::kOk) {
            Check(out.size() == (kind == 7 ? file.LogoLength() : file.SettingsLength()));
            Check(out.size() <= size);
        }
    }
    for (int type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 203})
        for (int subId : {-1, 0, 1, 2}) {
            const int r = file.GetProperty(type, subId, out);
            Check(r == bak::kOk || r == bak::kErrNotSupported);
        }
    return 0;
}
