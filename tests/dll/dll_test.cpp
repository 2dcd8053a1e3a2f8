// The backup-file interface as other modules see it: the DLL loaded by path,
// the two exports found by their plain names, every call through the public
// header, and the slot numbers of the binary form called by number.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "bakfile/bak_fixture.h"
#include "host_side.h"
#include "qnu/bak_file.h"
#include "support/pe_directories.h"

namespace qnu {
namespace {

// Turns the slashes of the build's path into backslashes and puts the drive in front: "/out/a.dll"
// becomes "Z:\out\a.dll". Z: must therefore map the root that path starts from. Each char is
// widened by itself, which is right for ASCII paths only.
std::wstring DllPath() {
    std::wstring path = L"Z:";
    for (const char* p = QNU_DLL_PATH; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

// Copies unit by unit, which loses nothing because wchar_t has 16 bits on Windows. WideTextRef is
// given a bare pointer into the result, so callers keep the string in a variable for as long as
// the reference is used.
std::u16string U16(const std::wstring& w) {
    return std::u16string(w.begin(), w.end());
}

class TempFolder {
public:
    TempFolder() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        m_path = std::filesystem::path(base) / ("qnu_dll_test_" + std::to_string(GetCurrentProcessId()));
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code form reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the program.
        std::filesystem::remove_all(m_path, ec);
    }
    std::wstring File(const wchar_t* name) const { return (m_path / name).wstring(); }

private:
    std::filesystem::path m_path;
};

// Binary mode matters: in text mode Windows would write each 0x0A byte as 0x0D 0x0A and change the
// file's layout.
void WriteBytes(const std::wstring& path, const test::Bytes& bytes) {
    std::ofstream out(std::filesystem::path(path), std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class DllTest : public testing::Test {
protected:
    void SetUp() override {
        m_module = LoadLibraryW(DllPath().c_str());
        ASSERT_NE(m_module, nullptr) << "cannot load " << QNU_DLL_PATH;
        m_create = reinterpret_cast<CreateBakFileManagerFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "CreateBakFileManager")));
        m_release = reinterpret_cast<ReleaseBakFileManagerFunction>(
            reinterpret_cast<void*>(GetProcAddress(m_module, "ReleaseBakFileManager")));
        ASSERT_NE(m_create, nullptr);
        ASSERT_NE(m_release, nullptr);
        ASSERT_TRUE(m_create(&m_manager));
        ASSERT_NE(m_manager, nullptr);
    }
    // Runs even when an ASSERT in SetUp stopped early, so the release function and the module
    // handle are each tested before use. The manager is released before FreeLibrary because its
    // code lives in the DLL.
    void TearDown() override {
        if (m_release) {
            EXPECT_TRUE(m_release(&m_manager));
            EXPECT_EQ(m_manager, nullptr);
        }
        if (m_module) FreeLibrary(m_module);
    }

    HMODULE m_module = nullptr;
    CreateBakFileManagerFunction m_create = nullptr;
    ReleaseBakFileManagerFunction m_release = nullptr;
    IBakFileManager* m_manager = nullptr;
    // Destroyed with the fixture, after TearDown, so the DLL is already unloaded when the folder
    // is removed.
    TempFolder m_dir;
};

TEST_F(DllTest, ExportsTakeNullAndReleaseClearsThePointer) {
    EXPECT_FALSE(m_create(nullptr));
    EXPECT_FALSE(m_release(nullptr));
    IBakFileManager* none = nullptr;
    // A null argument is refused, but a pointer to a null manager is accepted. TearDown relies on
    // this when creating the manager has failed.
    EXPECT_TRUE(m_release(&none));
    EXPECT_EQ(none, nullptr);
    // Exported under the plain names only.
    EXPECT_EQ(GetProcAddress(m_module, "_CreateBakFileManager@4"), nullptr);
    // "@4" is the suffix that 32-bit stdcall names carry for four bytes of arguments, here one
    // pointer.
    EXPECT_EQ(GetProcAddress(m_module, "CreateBakFileManager@4"), nullptr);
    EXPECT_EQ(GetProcAddress(m_module, "ReleaseBakFileManager@4"), nullptr);
}

TEST_F(DllTest, AFileBuiltThroughTheInterfaceSavesAndOpensAgain) {
    IBakFile* file = m_manager->Create(255);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->GetContents(), nullptr);
    EXPECT_EQ(file->SetHeaderField(bak::kFieldModel, 0, ByteString(std::string_view("TM-DLL"))), bak::kOk);
    EXPECT_EQ(file->AddContent(bak::kKindPrinterSettings, 1, ByteString(std::string_view("settings"))),
              bak::kOk);
    // Certificate 2 goes in before certificate 1; the reads below go by sub-id, so the order of
    // adding must not matter.
    EXPECT_EQ(file->AddContent(bak::kKindCertificate, 2, ByteString(std::string_view("<html/>"))), bak::kOk);
    EXPECT_EQ(file->AddContent(bak::kKindCertificate, 1, ByteString(std::string_view("cert"))), bak::kOk);
    const std::wstring path = m_dir.File(L"dll.bak");
    const std::u16string path16 = U16(path);
    ASSERT_EQ(file->Save(WideTextRef{path16.c_str()}), bak::kOk);

    IBakFile* opened = m_manager->Open(WideTextRef{path16.c_str()});
    ASSERT_NE(opened, nullptr);
    ByteString out;  // filled by the DLL, destroyed here
    ASSERT_EQ(opened->GetProperty(bak::kFieldModel, 0, out), bak::kOk);
    // Comparing through c_str() stops at the first zero byte, so zero padding after the text would
    // not count as a difference.
    EXPECT_EQ(std::string(out.view()).c_str(), std::string("TM-DLL"));
    ASSERT_EQ(opened->GetProperty(bak::kTypeCertificate, 2, out), bak::kOk);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(opened->GetProperty(bak::kTypeCertificate, 4, out), bak::kErrNotSupported);
    ASSERT_EQ(opened->ReadContent(bak::kKindCertificate, 1, out), bak::kOk);
    EXPECT_EQ(out.view(), "cert");
    // The settings were stored under sub-id 1; kAnySubId finds them without naming it.
    ASSERT_EQ(opened->ReadContent(bak::kKindPrinterSettings, bak::kAnySubId, out), bak::kOk);
    EXPECT_EQ(out.view(), "settings");
    // A ByteString that already holds bytes of this program's making is refilled by the DLL.
    ByteString mine(std::string_view("this program's bytes, long enough to be on the heap"));
    ASSERT_EQ(opened->ReadContent(bak::kKindCertificate, 2, mine), bak::kOk);
    EXPECT_EQ(mine.view(), "<html/>");
    opened->GetRestoredPassword(out);
    EXPECT_TRUE(out.empty());
    // Create takes 255, as above, but gives null for 3 rather than an object that fails later.
    EXPECT_EQ(m_manager->Create(3), nullptr);
}

TEST_F(DllTest, VersionOneFilesAndLogoKinds) {
    const std::wstring v1 = m_dir.File(L"v1.bak");
    WriteBytes(v1, test::MakeV1({}));
    const std::u16string v1Path = U16(v1);
    IBakFile* file = m_manager->Open(WideTextRef{v1Path.c_str()});
    ASSERT_NE(file, nullptr);
    // A version-1 file has no contents object, so callers must check for null; ReadContent on the
    // file itself still works.
    EXPECT_EQ(file->GetContents(), nullptr);
    ByteString out;
    ASSERT_EQ(file->ReadContent(bak::kTypeLogo, 0, out), bak::kOk);
    EXPECT_EQ(out.view(), "LOGO-DATA");
    ASSERT_EQ(file->GetProperty(bak::kTypePrinterSettings, 0, out), bak::kOk);
    EXPECT_EQ(out.size(), 1u);
    EXPECT_EQ(file->Save(WideTextRef{v1Path.c_str()}), bak::kErrNotSupported);
    EXPECT_EQ(m_manager->Open(WideTextRef{nullptr}), nullptr);

    const std::wstring logo = m_dir.File(L"logo.zkf");
    WriteBytes(logo, {0x1C, 0x71, 0x00});
    const std::u16string logoPath = U16(logo);
    // Starts at 0, which is not the expected kind, so the check passes only if the DLL wrote the
    // value.
    std::uint8_t kind = 0;
    EXPECT_TRUE(m_manager->GetLogoFileKind(WideTextRef{logoPath.c_str()}, kind));
    EXPECT_EQ(kind, 2);
}

// A caller built by another compiler sees only the table of operations: call
// the documented slots by number with the member convention (thiscall).
#if defined(__i386__)
#define QNU_THISCALL __attribute__((thiscall))
#else
#define QNU_THISCALL
#endif

// The object's first word points to its table of functions, and slots count from 0. Nothing checks
// Function against the slot: with thiscall the callee removes its arguments, so a wrong signature
// would leave the stack unbalanced.
template <typename Function>
Function Slot(const void* object, int slot) {
    void* const* table = *static_cast<void* const* const*>(object);
    return reinterpret_cast<Function>(table[slot]);
}

// The object is passed by hand as the first argument, which thiscall puts in ECX on 32-bit x86.
// Inserting or reordering a virtual method in the interfaces shifts the numbers used here and
// breaks callers that were already built.
TEST_F(DllTest, OperationsSitInTheirDocumentedSlots) {
    using CreateFn = IBakFile*(QNU_THISCALL*)(void*, std::uint8_t);
    using OpenFn = IBakFile*(QNU_THISCALL*)(void*, const WideTextRef&);
    using LogoFn = bool(QNU_THISCALL*)(void*, const WideTextRef&, std::uint8_t&);
    using SetHeaderFn = int(QNU_THISCALL*)(void*, int, int, const ByteString&);
    using AddFn = int(QNU_THISCALL*)(void*, int, int, const ByteString&);
    using SaveFn = int(QNU_THISCALL*)(void*, const WideTextRef&);
    using GetPropertyFn = int(QNU_THISCALL*)(void*, int, int, ByteString&);
    using ReadFn = int(QNU_THISCALL*)(void*, int, int, ByteString&);
    using ReadAtFn = int(QNU_THISCALL*)(void*, int, ByteString&);
    using PasswordFn = void(QNU_THISCALL*)(void*, ByteString&);
    using ContentsFn = IBackupContens*(QNU_THISCALL*)(void*);
    using GetContentFn = int(QNU_THISCALL*)(void*, int, int, ByteString&);

    IBakFile* file = Slot<CreateFn>(m_manager, 2)(m_manager, 255);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(Slot<SetHeaderFn>(file, 4)(file, bak::kFieldLanguage, 0, ByteString(std::string_view("ANK"))),
              0);
    // The \x4C escape ends before "logo" only because l is no hex digit; text starting with a to f
    // would be drawn into the escape.
    ASSERT_EQ(Slot<AddFn>(file, 6)(file, bak::kKindLogo, 1, ByteString(std::string_view("\x1D\x28\x4Clogo"))),
              0);
    ASSERT_EQ(
        Slot<AddFn>(file, 6)(file, bak::kKindFurtherSettings, 1, ByteString(std::string_view("further"))), 0);
    const std::u16string path = U16(m_dir.File(L"slots.bak"));
    ASSERT_EQ(Slot<SaveFn>(file, 8)(file, WideTextRef{path.c_str()}), 0);

    IBakFile* opened = Slot<OpenFn>(m_manager, 1)(m_manager, WideTextRef{path.c_str()});
    ASSERT_NE(opened, nullptr);
    ByteString out;
    ASSERT_EQ(Slot<GetPropertyFn>(opened, 3)(opened, bak::kFieldLanguage, 0, out), 0);
    EXPECT_EQ(std::string(out.view()).c_str(), std::string("ANK"));
    ASSERT_EQ(Slot<ReadFn>(opened, 5)(opened, bak::kKindFurtherSettings, 1, out), 0);
    EXPECT_EQ(out.view(), "further");
    // The version-2 object's twelfth operation.
    ASSERT_EQ(Slot<ReadAtFn>(opened, 11)(opened, 0, out), 0);
    // Position 0 is the logo, the first content added; this operation takes a position instead of
    // a kind and sub-id.
    EXPECT_EQ(out.view(), std::string_view("\x1D\x28\x4Clogo"));
    Slot<PasswordFn>(opened, 10)(opened, out);
    EXPECT_TRUE(out.empty());
    IBackupContens* contents = Slot<ContentsFn>(opened, 1)(opened);
    ASSERT_NE(contents, nullptr);
    EXPECT_EQ(Slot<GetContentFn>(contents, 2)(contents, 99, 1, out), bak::kErrNotSupported);

    const std::u16string logo = U16(m_dir.File(L"logo.bin"));
    WriteBytes(std::wstring(logo.begin(), logo.end()), {0x1D, 0x38, 0x4C, 0x00});
    std::uint8_t kind = 0;
    EXPECT_TRUE(Slot<LogoFn>(m_manager, 3)(m_manager, WideTextRef{logo.c_str()}, kind));
    EXPECT_EQ(kind, 1);
}

// The host's engine to a printer that is gone: nothing is taken, nothing
// comes back. Declared from the host's side, as a host hands it over.
class GoneEngine final : public sim::host::ICommEngine {
public:
    void Reserved0() override {}
    std::uint32_t Read(void*, std::uint32_t, std::uint32_t* placed, std::int32_t) override {
        if (placed) *placed = 0;
        return sim::host::kEngineNoConnection;
    }
    std::uint32_t Write(const void*, std::uint32_t, std::uint32_t* written, std::int32_t) override {
        // Counts attempts, so a test can tell a restore that reached the engine from one refused
        // earlier.
        ++writes;
        if (written) *written = 0;
        return sim::host::kEngineNoConnection;
    }
    void Clear() override {}
    void Reserved4() override {}
    void Reserved5() override {}
    std::uint32_t Claim(int) override { return 0; }
    void Reset() override {}
    // Unlike Read and Write, the status query does not report a lost connection, so the failure
    // shows up only when data is moved.
    std::uint32_t Status(std::uint32_t* value) override {
        if (value) *value = 1;
        return 0;
    }
    int writes = 0;
};

// Every window this thread tries to make is refused and counted: a dialog or
// a message box of the module would show up here instead of waiting for a user.
class WindowGuard {
public:
    WindowGuard() {
        // The counter is static and outlives each guard, so a new guard starts it again from zero.
        s_created = 0;
        // Hooks the current thread only; a window made by another thread would be neither refused
        // nor counted.
        m_hook = SetWindowsHookExW(WH_CBT, &WindowGuard::Hook, nullptr, GetCurrentThreadId());
    }
    ~WindowGuard() {
        if (m_hook) UnhookWindowsHookEx(m_hook);
    }
    // A copy would remove the same hook a second time.
    WindowGuard(const WindowGuard&) = delete;
    WindowGuard& operator=(const WindowGuard&) = delete;
    // Has to be checked before the count is trusted: without a hook the count stays 0 and the test
    // would pass without watching anything.
    bool Active() const { return m_hook != nullptr; }
    static int Created() { return s_created; }

private:
    // Windows calls this without an object pointer, so it must be static, and so must the counter
    // it changes.
    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        if (code == HCBT_CREATEWND) {
            ++s_created;
            // A nonzero answer to HCBT_CREATEWND makes Windows drop the window, and the creating
            // call returns null.
            return 1;
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }
    static inline int s_created = 0;
    HHOOK m_hook = nullptr;
};

// Another module's restore and backup through the exported manager: no window,
// no file besides its own, and a code of the Parts' tables.
TEST_F(DllTest, SiblingRestoreAndBackupShowNothingAndGiveDocumentedCodes) {
    const std::wstring bak = m_dir.File(L"sibling.bak");
    WriteBytes(bak, test::MakeV2({{bak::kKindSettingsData, 1, "printer settings"}}));
    const std::u16string bak16 = U16(bak);
    const std::wstring text = m_dir.File(L"not a logo.txt");
    WriteBytes(text, {'t', 'e', 'x', 't'});
    const std::u16string text16 = U16(text);

    WindowGuard guard;
    ASSERT_TRUE(guard.Active());
    GoneEngine engine;
    IBakFile* file = m_manager->Open(WideTextRef{bak16.c_str()});
    ASSERT_NE(file, nullptr);
    // The engine's address travels as an integer, so the engine must still exist when Restore uses
    // it; the logo path below is passed the same way.
    file->SetProperty(bak::kPropEngine, reinterpret_cast<std::intptr_t>(&engine));
    EXPECT_EQ(file->Restore(), bak::kErrPrinterFailed);
    // At least one write shows that the error came from the failed transfer, not from a refusal
    // before the printer was tried.
    EXPECT_GT(engine.writes, 0);
    ByteString password;
    file->GetRestoredPassword(password);
    EXPECT_TRUE(password.empty());

    IBakFile* backup = m_manager->Create(255);
    ASSERT_NE(backup, nullptr);
    backup->SetProperty(bak::kPropLogoPath, reinterpret_cast<std::intptr_t>(text16.c_str()));
    EXPECT_EQ(backup->Backup(), bak::kErrBadArgument);  // not a logo file

    EXPECT_EQ(WindowGuard::Created(), 0);
    // The folder belongs to this test alone, so its listing must be exactly the two files written
    // above; a temporary file or log left beside the backup would fail the comparison.
    std::set<std::wstring> names;
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(bak).parent_path()))
        names.insert(entry.path().filename().wstring());
    EXPECT_EQ(names, (std::set<std::wstring>{L"sibling.bak", L"not a logo.txt"}));
}

// Reads the export table from the file without loading the DLL, so it needs no fixture and sees
// every exported name, not just those asked for.
TEST(DllExportTable, HoldsTheManagerExportsUnderTheirPlainNames) {
    const test::PeDirectories pe = test::ReadPeDirectories(DllPath());
    ASSERT_TRUE(pe.valid) << "export table";
    const std::set<std::string>& names = pe.exports;
    EXPECT_TRUE(names.count("CreateBakFileManager")) << "export table";
    EXPECT_TRUE(names.count("ReleaseBakFileManager"));
    // Searching for "BakFileManager@" catches a decorated form of either export, with or without a
    // leading underscore; other exports are allowed.
    for (const std::string& name : names) EXPECT_EQ(name.find("BakFileManager@"), std::string::npos) << name;
}

}  // namespace
}  // namespace qnu
