// CDebugLog: the diagnostic dumps of a version-2 restore. When the printer has
// answered the network settings, the JSON text that was sent is dumped with
// every secret emptied (passwords, the administrator password's digest, keys);
// when it refused them, its JSON error log is dumped as read; after a restore
// of the screen, what the check of the printer found. The dumps go to a folder shared by all users
// and are never read back by the module; failing to write one never changes a restore.
//
// Dump folder: the platform's folder for data shared by all users, followed by
// "\NORDA\devicecontrollog\":
//   Windows: the common application data folder (CSIDL_COMMON_APPDATA);
//   elsewhere: $QNU_DUMP_ROOT when set and not empty, else /var/tmp.
// Only the last level is created: without a "NORDA" folder there, no dump is
// written. File names carry the local time to the minute; a second dump of
// the same kind in the same minute replaces the first.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "qnu/byte_string.h"

namespace qnu::device {
class CJSONParser;
class JsonTape;
}  // namespace qnu::device

namespace qnu::diag {

class CDebugLog {
public:
    virtual ~CDebugLog() = default;

    // `block` is the network-settings block that was sent (a 9-byte command
    // header, then the JSON text).
    static void WriteDataDump(const ByteString& block) noexcept;
    // The same from the document of the block's JSON text, parsed already
    // (empty: the text does not parse to an object); its secret members are
    // emptied in place.
    static void WriteDataDump(device::JsonTape& document) noexcept;
    // The printer's error log, as read.
    static void WriteErrorDump(const ByteString& bytes) noexcept;
    // The check of the printer after a restore, as a JSON text that names
    // paths and never a value ("READBACK_…json").
    static void WriteReadBackDump(const ByteString& text) noexcept;

    // The content of a data dump: the compact JSON text with every secret
    // member emptied, or empty when it does not parse to an object.
    static ByteString DataDumpContent(const ByteString& block) noexcept;
    static ByteString DataDumpContent(device::JsonTape& document, std::size_t textSize = 0) noexcept;
    // The same content from CJSONParser's document of the text (the same
    // bytes; the restore reads its blocks into a JsonTape instead).
    static ByteString DataDumpContent(device::CJSONParser& document, std::size_t textSize = 0) noexcept;

    // Tests: the folder that stands for the shared data folder (nullopt: the
    // platform's again).
    static void SetSharedFolderForTesting(std::optional<std::u16string> folder);
};

// The platform's folder for data shared by all users, without a trailing
// separator; empty when there is none.
std::u16string SharedDataFolder();

}  // namespace qnu::diag
