// The backup-file interface of QNUBackupRestore for other modules of the host
// utility: the manager that opens and creates BAK files (IBakFileManager), the
// file objects it hands out (IBakFile), the content supplier of a version-2
// file (IBackupContens), the two exports that make and destroy a manager, and
// the numbers (settings, content kinds, public types, result codes) they take.
//
// Calling order: CreateBakFileManager; any number of Open or Create calls, each
// followed by IBakFile calls on the object returned; ReleaseBakFileManager.
// Objects handed out stay owned by whoever handed them out: a caller never
// destroys an IBakFile or an IBackupContens. A later Open may reuse the same
// IBakFile object for another file; a later Create of the same version
// destroys the object the earlier one returned.
//
// Binary form (fixed; modules built with another compiler rely on it; i686):
// - Exports: CreateBakFileManager and ReleaseBakFileManager, exported under
//   these plain names (no decoration), __stdcall, one argument (the address of
//   an IBakFileManager pointer, 4 bytes), result a one-byte bool in AL
//   (0 false, 1 true). The callee pops its 4 argument bytes.
// - Interfaces: a pointer to an object whose first word is the address of its
//   table of operations; operation k of the list below is slot k (4 bytes
//   each). Exactly one slot (0) destroys the object: there is no C++ virtual
//   destructor, which some compilers spread over two slots. Operations are
//   thiscall: `this` in ECX, arguments on the stack right to left, the callee
//   pops them (MSVC's member convention, and GCC's for mingw i686).
//   Arguments are 4-byte words: int and std::intptr_t are 32-bit; a
//   std::uint8_t is passed in a word whose low byte counts; references and
//   pointers are addresses. bool results are one byte in AL; int results in EAX;
//   pointers in EAX.
// - WideTextRef (a wide text passed by reference): the address of a one-word
//   object whose only member points at NUL-terminated UTF-16 text (the layout
//   of the host framework's counted strings); a null member is an empty text.
// - ByteString (qnu/byte_string.h): {data, size, capacity, allocator}, four
//   words; a ByteString filled by this module can be read, grown and destroyed
//   by the caller and the other way round.
// - The progress callback (setting kPropProgressCallback) is
//   void __stdcall(int percent, std::intptr_t userValue).
//
// On other targets (the native build of the portable core) the same
// declarations apply with that target's own conventions.
#pragma once

#include <cstdint>

#include "qnu/byte_string.h"

#if defined(_WIN32) && (defined(__i386__) || defined(_M_IX86))
#define QNU_BAKAPI __stdcall
#else
#define QNU_BAKAPI
#endif

namespace qnu {

// A wide text crossing the interface by reference.
struct WideTextRef {
    const char16_t* m_text;
};

// Called on the worker thread of a backup or restore with the percent reached.
using BakProgressCallback = void(QNU_BAKAPI*)(int percent, std::intptr_t userValue);

namespace bak {

// Result codes of the file objects (0 success).
inline constexpr int kOk = 0;
// Bad argument, header text too long, file shorter than a read, no engine.
inline constexpr int kErrBadArgument = -1;
// The file cannot be opened.
inline constexpr int kErrOpenFailed = -2;
// Read error; the content table cannot be read.
inline constexpr int kErrReadFailed = -3;
// Damaged file (CRC mismatch, bad data area); cannot open for a block read;
// cannot create on save.
inline constexpr int kErrDamagedFile = -4;
// Wrong version; type, kind or content not supported or not present.
inline constexpr int kErrNotSupported = -5;
// Version 1: the content is marked absent.
inline constexpr int kErrContentAbsent = -6;
// Restore: the printer did not take the data in time, or communication failed.
inline constexpr int kErrPrinterFailed = -7;
// Write error on save.
inline constexpr int kErrWriteFailed = -8;

// SetProperty types and the meaning of their value.
inline constexpr int kPropProgressCallback = 0;  // BakProgressCallback, or 0
inline constexpr int kPropUserValue = 1;         // passed to the callback
inline constexpr int kPropProgressStart = 2;     // percent
inline constexpr int kPropProgressEnd = 3;       // percent
inline constexpr int kPropLogoPath = 4;          // const char16_t*, NUL-terminated; copied; 0 = none
inline constexpr int kPropEngine = 5;            // the host's communication engine object
inline constexpr int kPropPrinterSettings = 7;   // the host's printer-settings document object (version 2)
inline constexpr int kPropSupplementary = 8;     // the host's supplementary document object (version 2)
// const char*, NUL-terminated Base64 container; copied; 0 = none.
inline constexpr int kPropPassword = 9;
inline constexpr int kPropWebContents = 10;        // non-zero: include web contents (version 2; default 1)
inline constexpr int kPropPluginTable = 11;        // address of the host's plug-in table
inline constexpr int kPropFallbackModel = 12;      // const char*, NUL-terminated; copied; 0 = empty
inline constexpr int kPropPrinterSettingsOn = 13;  // non-zero: include printer settings (default 1)
// Version 2: -1 all certificates (default), 0 none, other: the one to save.
inline constexpr int kPropCertificates = 14;

// Header fields (GetProperty / SetHeaderField types 1 to 6) and their sizes.
inline constexpr int kFieldDataOffset = 1;  // 2 bytes, little-endian
inline constexpr int kFieldVersion = 2;     // 1 byte
inline constexpr int kFieldModel = 3;       // 30 bytes
inline constexpr int kFieldFirmware = 4;    // 30 bytes
inline constexpr int kFieldDate = 5;        // 20 bytes, "MM/DD/YYYY hh:mm"
inline constexpr int kFieldLanguage = 6;    // 30 bytes

// Public content types (GetProperty of version 2 and 1; ReadContent of version 1).
inline constexpr int kTypeLogo = 7;
inline constexpr int kTypePrinterSettings = 8;
inline constexpr int kTypeSettingsData = 9;
inline constexpr int kTypeFurtherSettings = 10;
inline constexpr int kTypeCertificate = 203;  // sub-id 1 certificates, 2 web contents

// Content kind bytes stored in a version-2 table (ReadContent, AddContent).
inline constexpr std::uint8_t kKindEndMarker = 0;  // with sub-id 0: ends the table
inline constexpr std::uint8_t kKindLogo = 1;
inline constexpr std::uint8_t kKindSettingsData = 2;
inline constexpr std::uint8_t kKindFurtherSettings = 3;
inline constexpr std::uint8_t kKindPrinterSettings = 4;
inline constexpr std::uint8_t kKindCertificate = 5;
inline constexpr std::uint8_t kKindSiblingData = 6;
// Sub-ids that tell blocks of one kind apart.
inline constexpr std::uint8_t kSubIdNetworkSettings = 2;  // kind 4: the JSON settings command
inline constexpr std::uint8_t kSubIdCertificate = 1;      // kind 5
inline constexpr std::uint8_t kSubIdWebContents = 2;      // kind 5

inline constexpr int kAnySubId = -1;

}  // namespace bak

// The content supplier of a version-2 file (owned by its file).
class IBackupContens {
public:
    virtual void Destroy() noexcept = 0;                                       // 0
    virtual void SetSource(int number, std::intptr_t value) noexcept = 0;      // 1
    virtual int GetContent(int type, int kind, ByteString& out) noexcept = 0;  // 2

protected:
    ~IBackupContens() = default;
};

// An open or new backup file (owned by the manager that handed it out).
class IBakFile {
public:
    virtual void Destroy() noexcept = 0;  // 0
    // The content supplier for a backup; none (nullptr) for version 1.
    virtual IBackupContens* GetContents() noexcept = 0;                    // 1
    virtual void SetProperty(int type, std::intptr_t value) noexcept = 0;  // 2
    // Header fields (types 1-6) and, by public type, the sub-id of the first
    // matching block as one byte. Clears `out` first.
    virtual int GetProperty(int type, int subId, ByteString& out) noexcept = 0;             // 3
    virtual int SetHeaderField(int type, int subId, const ByteString& bytes) noexcept = 0;  // 4
    // Version 2: `kind` is the stored kind byte, subId -1 = any. Version 1:
    // `kind` is the public type 7 or 8.
    virtual int ReadContent(int kind, int subId, ByteString& out) noexcept = 0;  // 5
    // Version 2, a file being built: appends a block of kind 1-6 and keeps the
    // image complete (end marker, CRC, data offset and version in the header);
    // header texts stay as set with SetHeaderField. 0, -5 other kinds, -1 a
    // sub-id outside 0-255, a full table or a block of 4 GiB or more; -1 on a
    // file opened from disk.
    virtual int AddContent(int kind, int subId, const ByteString& bytes) noexcept = 0;  // 6
    virtual int Backup() noexcept = 0;                                                  // 7
    virtual int Save(const WideTextRef& path) noexcept = 0;                             // 8
    virtual int Restore() noexcept = 0;                                                 // 9
    // The "NewPassword" text the last restore recorded (Base64), or empty.
    virtual void GetRestoredPassword(ByteString& out) noexcept = 0;  // 10

protected:
    ~IBakFile() = default;
};

class IBakFileManager {
public:
    virtual void Destroy() noexcept = 0;  // 0
    // Version 2 first, then version 1; none (nullptr) when neither opens it.
    virtual IBakFile* Open(const WideTextRef& path) noexcept = 0;  // 1
    // 1: version 1; 2 or 255: version 2; anything else: none.
    virtual IBakFile* Create(std::uint8_t version) noexcept = 0;  // 2
    // 1 NV graphics logo file, 2 NV bit-image logo file (true); 0 otherwise (false).
    virtual bool GetLogoFileKind(const WideTextRef& path, std::uint8_t& kind) noexcept = 0;  // 3

protected:
    ~IBakFileManager() = default;
};

}  // namespace qnu

extern "C" {
// False when `manager` is null; otherwise stores a new manager there.
bool QNU_BAKAPI CreateBakFileManager(qnu::IBakFileManager** manager) noexcept;
// False when `manager` is null; otherwise destroys *manager (if any) with the
// file objects it owns and sets *manager to null.
bool QNU_BAKAPI ReleaseBakFileManager(qnu::IBakFileManager** manager) noexcept;
}

namespace qnu {
// For GetProcAddress.
using CreateBakFileManagerFunction = bool(QNU_BAKAPI*)(IBakFileManager** manager);
using ReleaseBakFileManagerFunction = bool(QNU_BAKAPI*)(IBakFileManager** manager);
}  // namespace qnu
