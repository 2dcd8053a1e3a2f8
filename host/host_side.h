// The host utility's side of the plug-in interface, as the simulated host
// implements it: the plug-in context record, the window messages it answers,
// its service objects, documents and accessors, the communication engine, the
// plug-in data manager, the plug-in table, and the module's exports as the
// host calls them.
//
// Declared here on the host's own, from the interface as a host is built to
// it, and never from the module's headers: a module that disagrees with a
// host about an argument list or an offset must fail against this host as it
// would against a real one. What the two sides share is numbers and records;
// each side pins the documented offsets of the records with static_asserts.
//
// Binary form (i686; the host and the module are built apart):
// - A host object is the address of a table of operations; operation N is
//   entry N. Every class declares all entries up to its highest operation
//   (placeholders for the rest) and no virtual destructor, so the numbering
//   does not depend on the compiler. Operations are thiscall: the object in
//   ECX, arguments as 4-byte words right to left, the callee removes them.
// - Plain entry points (the engine's, a sibling module's, the module's
//   exports) are stdcall: the callee removes the arguments.
// - Results are 32-bit in EAX; a true/false result is one byte in AL.
// - Texts are NUL-terminated UTF-16 unless narrow (char, UTF-8).
//
// The native build of the simulated host uses the same declarations with
// that target's own conventions.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(__i386__)
#define QNU_HOST_STDCALL __attribute__((stdcall))
#else
#define QNU_HOST_STDCALL
#endif

namespace qnu::sim::host {

using WindowHandle = void*;

// ---------------------------------------------------------------------------
// Window messages the host window answers (WM_CLOSE arrives posted).
enum HostMessage : std::uint32_t {
    kMsgGetService = 32868,   // wParam service code, lParam address of a pointer to fill
    kMsgCallModule = 1524,    // wParam (target << 8) | function, lParam the argument
    kMsgWorkerState = 1225,   // wParam address of a 32-bit state the host fills
    kMsgOpenProgress = 1124,  // result: the progress window
    kMsgRunWorker = 1125,     // wParam WorkerRecord*, lParam thread parameter; returns when the thread ended
    kMsgProgress = 1127,      // to the progress window: wParam percent
    kMsgReadyCheck = 1233,    // wParam address of a 32-bit value, lParam address of a byte: non-zero = ready
    kMsgRestoreDone = 1226,   // (0, 0)
    kMsgRestoreFinished = 3026,  // (0, 0)
    kMsgViewShown = 3028,        // (1 or 0, 0)
    kMsgGetPluginTable = 2027,   // wParam kPluginTableRequest, lParam address of a value: the table's address
    kMsgClose = 0x0010,          // WM_CLOSE
};
inline constexpr std::uintptr_t kPluginTableRequest = 27653;

// Service codes of kMsgGetService.
enum ServiceCode : std::uintptr_t {
    kServiceSpare = 2,         // a value the module does not use
    kServiceMessageBox = 3,    // IMessageBoxService*
    kServiceDocuments = 4,     // IDocumentProvider*
    kServiceSettings = 5,      // IHostSettingsReader*
    kServiceCapabilities = 7,  // ICapabilityReader*
};

enum MessageBoxKind : std::uint32_t {
    kBoxInformation = 0x10000,
    kBoxError = 0x20000,
    kBoxQuestion = 0x40000,  // Yes/No
    kBoxNoticeBeforeClose = 0x70000,
    kBoxNoticeBeforeCloseAlt = 0x80000,
};
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;

// Requests of kMsgCallModule the host answers itself (the whole wParam).
enum ModuleRequest : std::uintptr_t {
    kRequestAuthCheck = 0xC81D,         // lParam 0: -9995 = the module authenticates, 0 = go on
    kRequestPasswordOption = 0xC81C,    // lParam 1 or 0
    kRequestHostLogoFile = 0x0216,      // lParam a 260-character buffer
    kRequestStoredLogoPath = 0x0241,    // lParam a 260-character buffer
    kRequestPasswordRestored = 0xC830,  // lParam 1
};

// Host sources of kMsgCallModule (targets) and their functions.
inline constexpr int kTargetCertificates = 211;
inline constexpr int kTargetWebContents = 104;
inline constexpr int kTargetHostData = 19;
inline constexpr int kFuncAnnounceSize = 17;  // lParam address of a 32-bit size
inline constexpr int kFuncCopyData = 18;      // lParam DataRecord*

inline constexpr int kAnswerOk = 1;
inline constexpr int kAnswerNotSupported = -9995;
inline constexpr int kAnswerNoMoreData = -6000;

// ---------------------------------------------------------------------------
// Records.

// The host framework's string object: one pointer to NUL-terminated UTF-16
// (null = empty). A wide text passed by reference is the address of one.
struct HostString {
    const char16_t* m_text;
};

// A buffer and its size in bytes; the answering side may lower the size to
// what it wrote.
struct DataRecord {
    void* m_buffer;
    std::uint32_t m_size;
};

// Handed with kMsgRunWorker.
struct WorkerRecord {
    void** m_threadHandle;  // address of the module's thread handle
    void** m_eventHandle;   // address of the module's event, signalled after each report
    std::int32_t m_kind;    // 1 restore, 2 backup or JSON export
    std::int32_t m_one;     // 1
};
inline constexpr std::int32_t kWorkerRestore = 1;
inline constexpr std::int32_t kWorkerBackup = 2;

// The device information block (0x16C4 bytes); offsets from its start.
struct DeviceInfoBlock {
    char16_t m_connectionKind[260];  // +0x000 "NET", "BT", "USB", …
    std::uint8_t m_unused1[0x418 - 0x208];
    std::int32_t m_connectionVariant;  // +0x418: 1 selects the second reconnect pair
    char16_t m_portName[260];          // +0x41C "tcp:…", "pipe:…" or a local name
    std::uint8_t m_unused2[0xC58 - 0x624];
    char16_t m_interfaceName[260];  // +0xC58
    std::uint8_t m_unused3[0x16C4 - 0xE60];
};
static_assert(sizeof(DeviceInfoBlock) == 0x16C4);
static_assert(offsetof(DeviceInfoBlock, m_connectionVariant) == 0x418);
static_assert(offsetof(DeviceInfoBlock, m_portName) == 0x41C);
static_assert(offsetof(DeviceInfoBlock, m_interfaceName) == 0xC58);

class ICommEngine;
class IPluginDataManager;

// The plug-in context the host hands to FORMVIEWDLL_Initialize and keeps
// until FORMVIEWDLL_Finalize. Offsets are the i686 ones.
struct PluginContext {
    std::int32_t m_languageId;     // 0x0000
    char16_t m_languageCode[260];  // 0x0004
    std::int32_t m_interfaceType;  // 0x020C 1 to 5
    DeviceInfoBlock m_device;      // 0x0210
    std::uint8_t m_unused1[0x2348 - 0x18D4];
    ICommEngine* m_engine;              // 0x2348
    IPluginDataManager* m_dataManager;  // 0x234C
    std::uint8_t m_unused2[0x2968 - 0x2350];
    char16_t m_languageFolder[260];  // 0x2968
    std::uint8_t m_unused3[0x2F80 - 0x2B70];
    void* m_engineLock;  // 0x2F80 address of the host's critical section
    std::uint8_t m_unused4[0x3004 - 0x2F84];
    char m_restoredPassword[260];     // 0x3004 narrow, written by the module
    std::uint8_t m_backupInProgress;  // 0x3108 written by the module
    std::uint8_t m_unused5[3];
};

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
// Service objects.

class IMessageBoxService {
public:
    virtual void Reserved0() = 0;
    // 1 (owner window, kind, text, 0): the button, 6 Yes, 7 No (1 otherwise).
    virtual int Show(WindowHandle owner, std::uint32_t kind, const char16_t* text, std::intptr_t zero) = 0;
};

class IHostDocument;

class IDocumentProvider {
public:
    virtual void Reserved0() = 0;
    // 1 (kind, out document): 0 = success.
    virtual int GetDocument(int kind, IHostDocument** document) = 0;
    // 2 (kind): releases the document.
    virtual void ReleaseDocument(int kind) = 0;
};
inline constexpr int kDocumentPrinterSettings = 1;
inline constexpr int kDocumentSupplementary = 3;

class IHostSettingsReader {
public:
    virtual void Reserved0() = 0;
    // 1 (out wide text): the utility's name. The host sets the string
    // object's member to a text of its own, which stays unchanged until the
    // reader is called again; the caller copies it.
    virtual void GetUtilityName(HostString* name) = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    virtual void Reserved4() = 0;
    // 5 (1): the folder of the module's settings file, a text of the host's,
    // valid until the reader is called again; other values give an empty text.
    virtual const char16_t* GetFolder(int which) = 0;
    // 6 (section, key, buffer, 260): a host setting, cut to the buffer.
    virtual int GetSetting(const char16_t* section, const char16_t* key, char16_t* buffer,
                           std::uint32_t capacity) = 0;
};
inline constexpr int kFolderModuleSettings = 1;

class ICapabilityReader {
public:
    virtual void Reserved0() = 0;
    // 1 (narrow path, buffer, 256, 0, 0): true when the printer has the
    // capability, with its text.
    virtual bool HasCapability(const char* path, char* buffer, std::uint32_t capacity, std::intptr_t zero1,
                               std::intptr_t zero2) = 0;
    virtual void Reserved2() = 0;
    // 3 (1, wide buffer, 256, 0, 0) and 4 (1, narrow buffer, 256, 0, 0): the model name.
    virtual bool GetModelNameWide(int which, char16_t* buffer, std::uint32_t capacity, std::intptr_t zero1,
                                  std::intptr_t zero2) = 0;
    virtual bool GetModelNameNarrow(int which, char* buffer, std::uint32_t capacity, std::intptr_t zero1,
                                    std::intptr_t zero2) = 0;
};

// ---------------------------------------------------------------------------
// Documents and their accessors (narrow texts are UTF-8).

class IDocumentAccessor {
public:
    virtual void Reserved0() = 0;
    virtual void Clear() = 0;                                      // 1 ()
    virtual int Load(const char* text, std::uint32_t length) = 0;  // 2 (text, length)
    // 3 (buffer or none, capacity, out length): the whole text.
    virtual int GetText(char* buffer, std::uint32_t capacity, std::uint32_t* length) = 0;
    // 4 (path, path length, buffer or none, capacity, out needed): 1, or
    // kDocBufferTooSmall with the needed size.
    virtual int GetValue(const char* path, std::uint32_t pathLength, char* buffer, std::uint32_t capacity,
                         std::uint32_t* needed) = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    // 7 and 8 (path, path length, value, value length): set and add; 1 = success.
    virtual int SetValue(const char* path, std::uint32_t pathLength, const char* value,
                         std::uint32_t valueLength) = 0;
    virtual int AddValue(const char* path, std::uint32_t pathLength, const char* value,
                         std::uint32_t valueLength) = 0;
};
inline constexpr int kDocOk = 1;
inline constexpr int kDocBufferTooSmall = -5001;

class IHostDocument {
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    // 3 (index, out accessor): 1 = success; 0 current settings, 1 work accessor.
    virtual int GetAccessor(int index, IDocumentAccessor** accessor) = 0;
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual void Reserved6() = 0;
    // 7 (code, 0, input or none, input length, output or none, in/out length).
    virtual int MakeCommand(int code, int zero, const char* input, std::uint32_t inputLength,
                            std::uint8_t* output, std::uint32_t* length) = 0;
    virtual int PrepareExchange() = 0;  // 8 (): 1
    virtual void FinishExchange() = 0;  // 9 ()
    virtual void Reserved10() = 0;
    // 11 (which, 0, 0, buffer or none, in/out size): the supplementary document's data.
    virtual int GetSupplementaryData(int which, std::intptr_t zero1, std::intptr_t zero2,
                                     std::uint8_t* buffer, std::uint32_t* size) = 0;
};
inline constexpr int kAccessorCurrent = 0;
inline constexpr int kAccessorWork = 1;
inline constexpr int kMakeCurrentSettings = 0;
inline constexpr int kMakeFurtherSettings = 1;
inline constexpr int kMakeJsonCommand = 50;

// ---------------------------------------------------------------------------
// The communication engine.

enum EngineStatus : std::uint32_t {
    kEngineOk = 0,
    kEngineNoConnection = 0x80000000u,
    kEngineReadTimeout = 0x80000003u,
    kEngineWriteBusy = 0x80000007u,
    kEngineWriteAborted = 0x8000000Bu,
    kEngineReadPending = 0x8000000Du,
};

// The entry points after the table pointer; 0 = success.
using EngineBlockStep = int(QNU_HOST_STDCALL*)(DeviceInfoBlock* block);
using EngineStep = int(QNU_HOST_STDCALL*)();

class ICommEngine {
public:
    virtual void Reserved0() = 0;
    // 1 (buffer, length, out placed, wait ms) and 2 (data, length, out written, wait ms): a status.
    virtual std::uint32_t Read(void* buffer, std::uint32_t length, std::uint32_t* placed,
                               std::int32_t waitMs) = 0;
    virtual std::uint32_t Write(const void* data, std::uint32_t length, std::uint32_t* written,
                                std::int32_t waitMs) = 0;
    virtual void Clear() = 0;  // 3 ()
    virtual void Reserved4() = 0;
    virtual void Reserved5() = 0;
    virtual std::uint32_t Claim(int claim) = 0;              // 6 (1 claim, 0 release): 0 = success
    virtual void Reset() = 0;                                // 7 ()
    virtual std::uint32_t Status(std::uint32_t* value) = 0;  // 8 (out value): 0 = success

    std::uint32_t m_hasEntryPoints = 0;  // +0x04
    std::uint32_t m_unused08[3] = {};
    EngineBlockStep m_reconnectStep1 = nullptr;  // +0x14 (device block)
    EngineBlockStep m_reconnectStep2 = nullptr;  // +0x18 (device block; a zeroed one is filled)
    std::uint32_t m_unused1C[6] = {};
    EngineStep m_reconnectStep3 = nullptr;  // +0x34
    std::uint32_t m_unused38[3] = {};
    EngineStep m_preRestore = nullptr;  // +0x44
    EngineBlockStep m_probe = nullptr;  // +0x48 (a copy of the device block)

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
// The plug-in data manager.

class IPluginDataManager {
public:
    virtual void Reserved0() = 0;
    virtual void Reserved1() = 0;
    virtual void Reserved2() = 0;
    virtual void Reserved3() = 0;
    // 4 and 5 (plug-in id, buffer, size): 0 = success.
    virtual int Request(std::uint32_t pluginId, void* buffer, std::uint32_t size) = 0;
    virtual int Read(std::uint32_t pluginId, void* buffer, std::uint32_t size) = 0;
};

// ---------------------------------------------------------------------------
// The plug-in table (its address answers kMsgGetPluginTable).

// A module's FORMVIEWDLL_CallFunction: (function code, parameter).
using ModuleFunction = int(QNU_HOST_STDCALL*)(int code, std::intptr_t parameter);

struct PluginEntry {
    std::uint32_t m_unused00;
    std::uint32_t m_handle1;  // +0x04
    std::uint32_t m_unused08[2];
    std::uint32_t m_handle2;  // +0x10
    HostString m_name;        // +0x14
    std::uint8_t m_unused18[0x70 - 0x18];
    ModuleFunction m_callFunction;  // +0x70
    std::uint32_t m_unused74;
    std::uint8_t m_enabled;  // +0x78
    std::uint8_t m_unused79[7];
};

struct PluginTable {
    std::uint32_t m_unused00;
    PluginEntry** m_entries;  // +0x04
    std::int32_t m_count;     // +0x08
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

// Function codes a sibling module answers (parameter in brackets).
enum SiblingFunction : int {
    kSiblingAddSettings = 16,        // (0)
    kSiblingCopyCertificate = 18,    // (DataRecord*)
    kSiblingCertificatesBegin = 19,  // (0)
    kSiblingSettingsSize = 20,       // (address of a 32-bit size)
    kSiblingCopySettings = 21,       // (DataRecord*)
    kSiblingFurtherSize = 23,        // (address of a 32-bit size)
    kSiblingCopyFurther = 24,        // (DataRecord*)
    kSiblingCertificateSize = 25,    // (address of a 32-bit size)
    kSiblingCertificateSize2 = 26,   // (address of a 32-bit size)
    kSiblingNextCertificate2 = 27,   // (0)
};

}  // namespace qnu::sim::host

// ---------------------------------------------------------------------------
// The module's exports as the host calls them (stdcall; found by name, two
// of them decorated: _FORMVIEWDLL_CallFunction@8 and _FORMVIEWDLL_CheckMenuState@0).
namespace qnu::sim::exports {
using Initialize = int(QNU_HOST_STDCALL*)(host::WindowHandle hostWindow, host::WindowHandle parentWindow,
                                          host::PluginContext* context);
using OneValue = int(QNU_HOST_STDCALL*)(std::intptr_t value);  // InitializeEngine, SetDefaltData…
using NoArgument = int(QNU_HOST_STDCALL*)();  // Finalize, ReadPrinterSettings, CheckMenuState
using GetActiveView = void*(QNU_HOST_STDCALL*)();
using ChangeMenuState = int(QNU_HOST_STDCALL*)(int type);
using GetPluginInfo = int(QNU_HOST_STDCALL*)(void* record);  // 12 bytes: id, version, reserved
using GetDependPluginData = int(QNU_HOST_STDCALL*)(std::intptr_t value, std::uint32_t* out);
using CallFunction = int(QNU_HOST_STDCALL*)(int code, std::intptr_t argument);
}  // namespace qnu::sim::exports
