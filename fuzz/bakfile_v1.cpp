// Version-1 BAK files from anywhere: open, read both blocks, ask every property.
#include <cstdint>

#include "bak_fuzz_input.h"
#include "bakfile/bak_file_v1.h"

// Each input goes through a file on disk into one CBakFileV1, and the block reads and property
// queries run even after Open has failed, so the object's error state is exercised as well as a
// parsed file.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qnu;
    using fuzz::Check;
    using fuzz::IsFileCode;
    static const std::u16string path = fuzz::InputPath("bakfile_v1");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    CBakFileV1 file;
    const int opened = file.Open(path);
    Check(IsFileCode(opened));
    if (opened == bak::kOk) Check(file.CrcComputed() && file.ComputedCrc() == file.StoredCrc());
    ByteString out;
    for (int kind : {0, 1, 6, 7, 8, 9, 203}) {
        const int r = file.ReadContent(kind, -1, out);
        Check(IsFileCode(r));
        if (r == bak::kOk) {
            // Kind 7 is measured against the logo length and the other kinds against the settings
            // length, so 203 must fail or return that many bytes.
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
