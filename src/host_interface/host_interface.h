// What the host utility provides to the module, declared once: the plug-in
// context record, the window messages, the service objects, the documents and
// their accessors, the communication engine, the plug-in data manager and the
// records exchanged with the host and the sibling modules.
//
// Binary rules (the host is built apart from the module):
// - Host objects are called by operation number: operation N is vtable slot N.
//   Every class below declares all slots up to its highest operation, unused
//   ones as named placeholders, and no virtual destructor, so slot numbers are
//   the same for a host built with any compiler (member calls are thiscall on
//   i686 for GCC and MSVC alike).
// - Records with offsets are declared with their documented fields; on i686 a
//   static_assert pins every documented offset. Native builds share the
//   declarations (pointers are wider there; only our own fakes see them).
// - Values are 32-bit little-endian; texts are NUL-terminated UTF-16 unless
//   narrow (char). An input text is passed as its address; an out wide text
//   as the address of the module's HostString.
// - Every argument is one 4-byte word, and the module passes exactly the
//   arguments of each operation's list, so a host's operation removes what
//   the module pushed. Results are 32-bit in EAX; true/false results are
//   read as one byte (AL), which a host's 32-bit 1 or 0 also gives. Where the
//   host's answer is not relied on, the operation is declared without a
//   result or its result is discarded at every call.
// - Plain entry points (the engine's after its table pointer, a sibling
//   module's FORMVIEWDLL_CallFunction) are stdcall, the callee removing the
//   arguments: the convention of this module's own exports. For the engine's
//   entry points the interface gives none; that is the assumption made here.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define QNU_STDCALL __attribute__((stdcall))
#else
#define QNU_STDCALL
#endif

namespace qnu::host {

using WindowHandle = void*;

// ---------------------------------------------------------------------------
// Window messages sent to the host window (WM_CLOSE is posted).
enum HostMessage : std::uint32_t {
    kMsgGetService = 32868,       // wParam service code, lParam address of a pointer
    kMsgCallModule = 1524,        // wParam (target << 8) | function, lParam argument
    kMsgWorkerState = 1225,       // wParam address of a 32-bit state preset to 0
    kMsgOpenProgress = 1124,      // returns the progress window (0 = none)
    kMsgRunWorker = 1125,         // wParam WorkerRecord*, lParam thread parameter
    kMsgProgress = 1127,          // to the progress window; wParam percent
    kMsgReadyCheck = 1233,        // wParam address of a zeroed 32-bit value, lParam address of a zeroed byte
    kMsgRestoreDone = 1226,       // (0, 0) after a restore with reboot check
    kMsgRestoreFinished = 3026,   // (0, 0) after a successful restore
    kMsgViewShown = 3028,         // (1 or 0, 0)
    kMsgGetPluginTable = 2027,    // wParam kPluginTableRequest, lParam address of a zeroed 32-bit value
    kMsgClose = 0x0010,           // WM_CLOSE, posted
};

inline constexpr std::uintptr_t kPluginTableRequest = 27653;

// Service codes of kMsgGetService.
enum ServiceCode : std::uintptr_t {
    kServiceSpare = 2,            // filled, value not used
    kServiceMessageBox = 3,       // IMessageBoxService*
    kServiceDocuments = 4,        // IDocumentProvider*
    kServiceSettings = 5,         // IHostSettingsReader*
    kServiceCapabilities = 7,     // ICapabilityReader*
};

// Message-box kinds and answers.
enum MessageBoxKind : std::uint32_t {
    kBoxInformation = 0x10000,
    kBoxError = 0x20000,
    kBoxQuestion = 0x40000,       // Yes/No
    kBoxNoticeBeforeClose = 0x70000,
    kBoxNoticeBeforeCloseAlt = 0x80000,
};
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Function codes of kMsgCallModule that address the host or a sibling module
// (wParam carries them whole).
enum ModuleRequest : std::uintptr_t {
    kRequestAuthCheck = 0xC81D,        // lParam 0; -9995 → authenticate here, 0 → go on
    kRequestPasswordOption = 0xC81C,   // lParam 1 or 0
    kRequestHostLogoFile = 0x0216,     // lParam address of a zeroed 260-char buffer
    kRequestStoredLogoPath = 0x0241,   // lParam address of a zeroed 260-char buffer
    kRequestPasswordRestored = 0xC830, // lParam 1
};

// Targets of kMsgCallModule for the backup's host sources, and their functions.
inline constexpr int kTargetCertificates = 211;
inline constexpr int kTargetWebContents = 104;
inline constexpr int kTargetHostData = 19;
inline constexpr int kFuncAnnounceSize = 17;
inline constexpr int kFuncCopyData = 18;

inline constexpr std::uintptr_t ModuleCall(int target, int function) {
    return static_cast<std::uintptr_t>(((target << 8) | function) & 0xFFFF);
}

// Answers shared by the host and the sibling modules.
inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerNotSupported = -9995;
inline constexpr int kAnswerNoMoreData = -6000;

// ---------------------------------------------------------------------------
// Records.

// Data record: handed with function codes 18, 21, 24 and message 1524. The
// answering side fills the buffer and may lower the size to what it wrote.
struct DataRecord {
    void* m_buffer;
    std::uint32_t m_size;
};

// Worker record, handed to the host with kMsgRunWorker.
struct WorkerRecord {
    void** m_threadHandle;   // address of the runner's thread handle field
    void** m_eventHandle;    // address of the runner's event handle field
    std::int32_t m_kind;     // 1 restore, 2 backup or JSON export
    std::int32_t m_one;      // always 1
};
inline constexpr std::int32_t kWorkerRestore = 1;
inline constexpr std::int32_t kWorkerBackup = 2;

// Device information block (0x16C4 bytes), at context offset 0x0210. Offsets
// below are from the start of the block.
struct DeviceInfoBlock {
    char16_t m_connectionKind[260];     // +0x000 "NET" for network, "BT", "USB", …
    std::uint8_t m_reserved1[0x418 - 0x208];
    std::int32_t m_connectionVariant;   // +0x418 (context 0x0628): 1 selects reconnect pair B
    char16_t m_portName[260];           // +0x41C (context 0x062C): "tcp:…", "pipe:…" or a local name
    std::uint8_t m_reserved2[0xC58 - 0x624];
    char16_t m_interfaceName[260];      // +0xC58 (context 0x0E68)
    std::uint8_t m_reserved3[0x16C4 - 0xE60];
};
static_assert(sizeof(DeviceInfoBlock) == 0x16C4);
static_assert(offsetof(DeviceInfoBlock, m_connectionVariant) == 0x418);
static_assert(offsetof(DeviceInfoBlock, m_portName) == 0x41C);
static_assert(offsetof(DeviceInfoBlock, m_interfaceName) == 0xC58);

class ICommEngine;
class IPluginDataManager;

// Plug-in context: owned by the host, valid from Initialize to Finalize. The
// module writes only the language (English fallback), the restored
// administrator password and the backup-in-progress byte.
struct PluginContext {
    std::int32_t m_languageId;                  // 0x0000
    char16_t m_languageCode[260];               // 0x0004
    std::int32_t m_interfaceType;               // 0x020C 1..5; 4 = may be wireless
    DeviceInfoBlock m_device;                   // 0x0210
    std::uint8_t m_reserved1[0x2348 - 0x18D4];
    ICommEngine* m_engine;                      // 0x2348
    IPluginDataManager* m_dataManager;          // 0x234C
    std::uint8_t m_reserved2[0x2968 - 0x2350];
    char16_t m_languageFolder[260];             // 0x2968
    std::uint8_t m_reserved3[0x2F80 - 0x2B70];
    void* m_engineLock;                         // 0x2F80 CRITICAL_SECTION* of the host
    std::uint8_t m_reserved4[0x3004 - 0x2F84];
    char m_restoredPassword[260];               // 0x3004 narrow, Base64 salted container
    std::uint8_t m_backupInProgress;            // 0x3108
    std::uint8_t m_reserved6[3];
};
inline constexpr std::size_t kRestoredPasswordCapacity = 260;  // 259 bytes and a NUL

#if defined(_WIN32) && defined(__i386__)
static_assert(offsetof(PluginContext, m_languageCode) == 0x0004);
static_assert(offsetof(PluginContext, m_interfaceType) == 0x020C);
static_assert(offsetof(PluginContext, m_device) == 0x0210);
static_assert(offsetof(PluginContext, m_device.m_connectionVariant) == 0x0628);
static_assert(offsetof(PluginContext, m_device.m_portName) == 0x062C);
static_assert(offsetof(PluginContext, m_device.m_interfaceName) == 0x0E68);
static_assert(offsetof(PluginContext, m_engine) == 0x2348);
static_assert(offsetof(PluginContext, m_dataManager) == 0x234C);
static_assert(offsetof(PluginContext, m_languageFolder) == 0x2968);
static_assert(offsetof(PluginContext, m_engineLock) == 0x2F80);
static_assert(offsetof(PluginContext, m_restoredPassword) == 0x3004);
static_assert(offsetof(PluginContext, m_backupInProgress) == 0x3108);
#endif

// ---------------------------------------------------------------------------
// Service objects (kMsgGetService).

// A wide text crossing by reference (an "out wide text" or a module name in
// the plug-in table): the address of a one-pointer string object whose
// member points at NUL-terminated UTF-16 (null = empty), the layout of the
// host framework's counted strings.
struct HostString {
    const char16_t* m_text;
};

class IMessageBoxService {
public:
    virtual void Reserved0() = 0;
    // 1 (owner, kind, text, 0): the button, kAnswerYes, kAnswerNo, or 1 (OK).
    virtual int Show(WindowHandle owner, std::uint32_t kind, const char16_t* text, std::intptr_t reserved) = 0;
};

class IHostDocument;

class IDocumentProvider {
public:
    virtual void Reserved0() = 0;
    // 1 (kind, out document): 0 success; kind 1 printer-settings document,
    // kind 3 supplementary document.
    virtual int GetDocument(int kind, IHostDocument** document) = 0;
    virtual void ReleaseDocument(int kind) = 0;  // 2 (kind)
};
inline constexpr int kDocumentPrinterSettings = 1;
inline constexpr int kDocumentSupplementary = 3;

class IHostSettingsReader {
public:
    virtual void Reserved0() = 0;
    // 1: the utility's name for the messages (block 102) into `name`, the
    // module's string object. The host stores there the address of a
    // NUL-terminated text it owns and keeps unchanged until the module calls
    // this reader again; the module presets the member to null (null stays an
    // empty name), copies the text at once and never writes or frees it. No
    // result is relied on.
    virtual void GetUtilityName(HostString* name) = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    // 5: which = 1: the folder of the module's settings file, as the address
    // of a NUL-terminated text the host owns (null or empty: none), valid
    // until the module calls this reader again; the module copies it at once.
    virtual const char16_t* GetFolder(int which) = 0;
    // 6: a host setting into a buffer of `capacity` (260) characters. The
    // result is not relied on; an empty buffer is an empty setting.
    virtual int GetSetting(const char16_t* section, const char16_t* key, char16_t* buffer,
                           std::uint32_t capacity) = 0;
};
inline constexpr int kFolderModuleSettings = 1;

class ICapabilityReader {
public:
    virtual void Reserved0() = 0;
    // 1 (narrow path, buffer, 256, 0, 0): true when the printer has the
    // capability at `path`, with its text.
    virtual bool HasCapability(const char* path, char* buffer, std::uint32_t capacity, std::intptr_t reserved1,
                               std::intptr_t reserved2) = 0;
    virtual void Reserved2() = 0;
    // 3 (1, wide buffer, 256, 0, 0) and 4 (1, narrow buffer, 256, 0, 0): the
    // printer's model name.
    virtual bool GetModelNameWide(int which, char16_t* buffer, std::uint32_t capacity, std::intptr_t reserved1,
                                  std::intptr_t reserved2) = 0;
    virtual bool GetModelNameNarrow(int which, char* buffer, std::uint32_t capacity, std::intptr_t reserved1,
                                    std::intptr_t reserved2) = 0;
};

// ---------------------------------------------------------------------------
// Documents and accessors.

// A view on a document's JSON. Narrow texts are UTF-8.
class IDocumentAccessor {
public:
    virtual void Reserved0() = 0;
    virtual void Clear() = 0;                                              // 1
    virtual int Load(const char* text, std::uint32_t length) = 0;          // 2
    // The whole JSON text; with no buffer only its length.
    virtual int GetText(char* buffer, std::uint32_t capacity, std::uint32_t* length) = 0;  // 3
    // The value at a path, zero-terminated: 1, or kDocBufferTooSmall with the
    // needed size when the buffer is missing or too small.
    virtual int GetValue(const char* path, std::uint32_t pathLength, char* buffer, std::uint32_t capacity,
                         std::uint32_t* needed) = 0;                       // 4
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    virtual int SetValue(const char* path, std::uint32_t pathLength, const char* value,
                         std::uint32_t valueLength) = 0;                   // 7: 1 on success
    virtual int AddValue(const char* path, std::uint32_t pathLength, const char* value,
                         std::uint32_t valueLength) = 0;                   // 8
};
inline constexpr int kDocOk = 1;
inline constexpr int kDocBufferTooSmall = -5001;

// A host document: the printer-settings document (kind 1) or the
// supplementary document (kind 3); each answers the operations of its kind.
class IHostDocument {
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    // index 0: the printer's current settings; 1: the work accessor. 1 = success.
    virtual int GetAccessor(int index, IDocumentAccessor** accessor) = 0;  // 3
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    // Device bytes for `code` (0 current settings, 1 further settings, 50 the
    // JSON settings command of `input`): first without output for the length.
    virtual int MakeCommand(int code, int reserved, const char* input, std::uint32_t inputLength,
                            std::uint8_t* output, std::uint32_t* length) = 0;  // 7
    virtual int PrepareExchange() = 0;                                        // 8: 1 expected
    virtual void FinishExchange() = 0;                                        // 9
    virtual void Reserved10() = 0;
    // Supplementary document: data block `which` (1 or 2); without a buffer
    // only the size.
    virtual int GetSupplementaryData(int which, std::intptr_t reserved1, std::intptr_t reserved2,
                                     std::uint8_t* buffer, std::uint32_t* size) = 0;  // 11
};
inline constexpr int kAccessorCurrent = 0;
inline constexpr int kAccessorWork = 1;
inline constexpr int kMakeCurrentSettings = 0;
inline constexpr int kMakeFurtherSettings = 1;
inline constexpr int kMakeJsonCommand = 50;

// ---------------------------------------------------------------------------
// Communication engine: the printer connection.

// Engine status codes.
enum EngineStatus : std::uint32_t {
    kEngineOk = 0,
    kEngineNoConnection = 0x80000000u,
    kEngineReadTimeout = 0x80000003u,     // read: keep what arrived, try again
    kEngineWriteBusy = 0x80000007u,       // write: wait and write again
    kEngineWriteAborted = 0x8000000Bu,    // write: ends the send
    kEngineReadPending = 0x8000000Du,     // read: keep what arrived, try again
    kEngineStatusUnset = 0x8000000Eu,     // preset of the verdict wait's status word
};

// Entry points after the table pointer: the reconnect steps, the pre-restore
// step and the probe; each returns 0 for success. Assumed stdcall (see the top).
using EngineBlockStep = int(QNU_STDCALL*)(DeviceInfoBlock* block);
using EngineStep = int(QNU_STDCALL*)();

class ICommEngine {
public:
    virtual void Reserved0() = 0;
    virtual std::uint32_t Read(void* buffer, std::uint32_t length, std::uint32_t* placed, std::int32_t waitMs) = 0;
    virtual std::uint32_t Write(const void* data, std::uint32_t length, std::uint32_t* written,
                                std::int32_t waitMs) = 0;
    virtual void Clear() = 0;                                   // 3
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual std::uint32_t Claim(int claim) = 0;                 // 6: 1 claim, 0 release
    virtual void Reset() = 0;                                   // 7
    virtual std::uint32_t Status(std::uint32_t* value) = 0;     // 8

    std::uint32_t m_hasEntryPoints = 0;           // +0x04
    std::uint32_t m_reserved08[3] = {};           // +0x08
    EngineBlockStep m_reconnectStep1 = nullptr;   // +0x14
    EngineBlockStep m_reconnectStep2 = nullptr;   // +0x18 given a zeroed block, fills it with the connection
    std::uint32_t m_reserved1C[6] = {};           // +0x1C
    EngineStep m_reconnectStep3 = nullptr;        // +0x34
    std::uint32_t m_reserved38[3] = {};           // +0x38
    EngineStep m_preRestore = nullptr;            // +0x44
    EngineBlockStep m_probe = nullptr;            // +0x48 given a copy of the device block

protected:
    ICommEngine() = default;
    ~ICommEngine() = default;
};

#if defined(_WIN32) && defined(__i386__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(ICommEngine, m_hasEntryPoints) == 0x04);
static_assert(offsetof(ICommEngine, m_reconnectStep1) == 0x14);
static_assert(offsetof(ICommEngine, m_reconnectStep2) == 0x18);
static_assert(offsetof(ICommEngine, m_reconnectStep3) == 0x34);
static_assert(offsetof(ICommEngine, m_preRestore) == 0x44);
static_assert(offsetof(ICommEngine, m_probe) == 0x48);
#pragma GCC diagnostic pop
#endif

// ---------------------------------------------------------------------------
// Plug-in data manager.

class IPluginDataManager {
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual int Request(std::uint32_t pluginId, void* buffer, std::uint32_t size) = 0;  // 4
    virtual int Read(std::uint32_t pluginId, void* buffer, std::uint32_t size) = 0;     // 5: 0 success
};

// ---------------------------------------------------------------------------
// Plug-in table (the host's list of modules; address from kMsgGetPluginTable).

using ModuleFunction = int(QNU_STDCALL*)(int code, std::intptr_t parameter);

struct PluginEntry {
    std::uint32_t m_reserved00;
    std::uint32_t m_handle1;             // +0x04
    std::uint32_t m_reserved08[2];
    std::uint32_t m_handle2;             // +0x10
    HostString m_name;                   // +0x14
    std::uint8_t m_reserved18[0x70 - 0x18];
    ModuleFunction m_callFunction;       // +0x70 the sibling's FORMVIEWDLL_CallFunction
    std::uint32_t m_reserved74;
    std::uint8_t m_enabled;              // +0x78
    std::uint8_t m_reserved79[7];
};

struct PluginTable {
    std::uint32_t m_reserved00;
    PluginEntry** m_entries;             // +0x04
    std::int32_t m_count;                // +0x08
};

#if defined(_WIN32) && defined(__i386__)
static_assert(offsetof(PluginEntry, m_handle1) == 0x04);
static_assert(offsetof(PluginEntry, m_handle2) == 0x10);
static_assert(offsetof(PluginEntry, m_name) == 0x14);
static_assert(offsetof(PluginEntry, m_callFunction) == 0x70);
static_assert(offsetof(PluginEntry, m_enabled) == 0x78);
static_assert(offsetof(PluginTable, m_entries) == 0x04);
static_assert(offsetof(PluginTable, m_count) == 0x08);
#endif

// Function codes of the sibling modules.
enum SiblingFunction : int {
    kSiblingAddSettings = 16,        // 0: add settings to the work accessor
    kSiblingCopyCertificate = 18,    // DataRecord*
    kSiblingCertificatesBegin = 19,  // 0
    kSiblingSettingsSize = 20,       // std::uint32_t*
    kSiblingCopySettings = 21,       // DataRecord*
    kSiblingFurtherSize = 23,        // std::uint32_t*
    kSiblingCopyFurther = 24,        // DataRecord*
    kSiblingCertificateSize = 25,    // std::uint32_t*
    kSiblingCertificateSize2 = 26,   // std::uint32_t*, certificate mode 2
    kSiblingNextCertificate2 = 27,   // 0, certificate mode 2
};

}  // namespace qnu::host
