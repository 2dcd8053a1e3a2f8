// The backup procedure of a version-2 file: gathers every content into the
// file's in-memory image, in a fixed order, and completes the image (end
// marker, CRC, header texts). CBakFileV2::Backup calls it on the backup
// command's worker thread; the command saves the image when it returns 0.
//
// Order of the blocks (kind/sub-id): the logo file 1/(its kind); then, with
// the supplementary document, 6/1 (with printer settings), 2/2, 2/1, 5/2
// (with web contents), 5/3, 5/1 per certificate, 4/2 and 4/1 (with printer
// settings), 3/1. Progress marks (10, 20, 30, 50, 60, 65, 70 of the file's
// progress range) each pause 550 ms, only when a progress callback is set,
// unless the caller gathers unpaced (the safety snapshot and the read-back:
// the pauses only pace a progress display, the printer does not need them).
#pragma once

#include <cstdint>
#include <string_view>

#include "bakfile/backup_result.h"
#include "qnu/byte_string.h"

namespace qnu {

class CBakFileV2;

// Results of BackupV2 (besides the codes the sources give).
inline constexpr int kBackupOk = 0;
inline constexpr int kErrLogoFile = -1;      // the logo file cannot be opened or is not a logo file
inline constexpr int kErrLogoRead = -4;      // the logo file cannot be read
inline constexpr int kErrBackupSource = -8;  // a source failed, or a block could not be stored
inline constexpr std::uint32_t kProgressPauseMs = 550;

// 0 success, otherwise the code of the step that failed; the image is then
// partial and without end marker. The file keeps which part failed and how
// (CBakFile::LastBackupResult).
[[nodiscard]] int BackupV2(CBakFileV2& file) noexcept;
enum class BackupPace { Paced, Unpaced };
[[nodiscard]] int BackupV2(CBakFileV2& file, BackupPace pace) noexcept;

// The block of a logo file: the logo clear command and the file for logo file
// kind 1, the file alone for kind 2. 0 with `kind` set; kErrLogoFile,
// kErrLogoRead, with `fault` (when given) telling a file that cannot be opened
// from one that is no logo file.
[[nodiscard]] int ReadLogoBlock(std::u16string_view path, ByteString& block, std::uint8_t& kind,
                                procedures::BackupFault* fault = nullptr) noexcept;

// The network-settings block of a JSON settings command received from the
// siblings: when its JSON says "Setting/CertCfg/AutoCertUpdate/Validity_Select"
// is "Enable", a new JSON settings command without
// "Setting/SslTlsCfg/ServerCertListIndex"; otherwise the bytes unchanged.
ByteString ReframeNetworkSettings(const ByteString& received) noexcept;

}  // namespace qnu
