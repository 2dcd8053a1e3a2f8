// Version-2 BAK files from anywhere: open, read every block by index and by
// kind, and ask every property. Also checks what a successful open promises.
#include <cstdint>

#include "bak_fuzz_input.h"
#include "bakfile/bak_file_manager.h"
#include "bakfile/bak_file_v2.h"
#include "platform/file.h"

// One CBakFileV2 reads the input from disk and answers block reads and property queries whether or
// not Open succeeded; the rules on table, CRC and offsets bind only a successful open. The same
// path then goes through a second file handle and the manager, which must agree with that success.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qnu;
    using fuzz::Check;
    using fuzz::IsFileCode;
    static const std::u16string path = fuzz::InputPath("bakfile_v2");
    if (!fuzz::WriteInput(path, data, size)) return 0;
    CBakFileV2 file;
    const int opened = file.Open(path);
    Check(IsFileCode(opened));
    if (opened == bak::kOk) {
        Check(!file.Table().empty() && file.Table().back().IsEndMarker());
        Check(file.CrcComputed() && file.ComputedCrc() == file.StoredCrc());
        Check(file.DataOffset() < size);
        // The table size counts the end marker: one block makes two entries, so data starts at 124
        // + 12 = 136 or later.
        Check(124u + 6u * file.Table().size() <= file.DataOffset());
    }
    ByteString out;
    // The bound is inclusive to ask one index past the end; that read must fail, or the size check
    // would index outside the table.
    for (std::size_t i = 0; i <= file.Table().size(); ++i) {
        const int r = file.ReadContentAt(static_cast<int>(i), out);
        Check(IsFileCode(r));
        if (r == bak::kOk) Check(out.size() == file.Table()[i].m_length && out.size() <= size);
    }
    for (int kind = 0; kind <= 8; ++kind)
        for (int subId : {-1, 0, 1, 2, 3, 255}) Check(IsFileCode(file.ReadContent(kind, subId, out)));
    for (int type : {-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 203, 255})
        for (int subId : {-1, 0, 1, 2, 4, 255}) {
            const int r = file.GetProperty(type, subId, out);
            Check(r == bak::kOk || r == bak::kErrNotSupported);
            Check(r != bak::kOk || out.size() >= 1);
        }
    if (opened == bak::kOk) {
        platform::File f = platform::File::OpenRead(path);
        Check(file.ReadTableFromFile(f) == bak::kOk);
    }
    CBakFileManager manager;
    IBakFile* any = manager.Open(path);
    // When the direct open failed, any manager result passes, null included.
    Check(opened != bak::kOk || any == manager.V2());
    return 0;
}
