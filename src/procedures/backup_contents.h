// CBakFileV2Backup: the content supplier of a version-2 file. It knows where
// each kind of backup content comes from (the host's documents, the host
// itself, the sibling modules) and hands one content at a time to the backup
// procedure; it never touches the BAK file. Every CBakFileV2 owns one and
// hands it out with GetContents.
#pragma once

#include <cstdint>

#include "qnu/bak_file.h"

namespace qnu {

class CBakFileV2Backup final : public IBackupContens {
public:
    CBakFileV2Backup() noexcept = default;
    ~CBakFileV2Backup() = default;

    // Slot 0: the owning file destroys its supplier through this.
    void Destroy() noexcept override { delete this; }
    // Sources 0-3 (progress), 7 and 8 (documents), 11 (plug-in table),
    // 16 (host window); others are ignored.
    void SetSource(int number, std::intptr_t value) noexcept override;
    int GetContent(int type, int kind, ByteString& out) noexcept override;
};

}  // namespace qnu
