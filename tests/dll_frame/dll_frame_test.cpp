// QNUBackupRestore.dll as the host utility uses it: loaded by path into the
// simulated host with its real windows, every view export found by its name
// (two of them decorated), called in the host's order, and the screen read
// back as a user sees it; also the DLL file's export and import tables, and a
// screenshot of the screen in English.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "bakfile/bak_file_manager.h"
#include "host_interface/host_interface.h"
#include "lang/lang_res_mgr.h"
#include "png_writer.h"
#include "scripted_engine.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "support/pe_directories.h"
#include "support/temp_dir.h"

namespace qnu {
namespace {

// Gives a build path its Windows form: /src/out becomes Z:\src\out. It serves the DLL path and the
// screenshot folder; the cast widens ASCII characters.
std::wstring ZPath(const char* unixPath) {
    std::wstring path = L"Z:";
    for (const char* p = unixPath; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

std::wstring DllPath() {
    return ZPath(QNU_DLL_PATH);
}

// The exports, with the host's calling convention.
using InitializeFn = int(__stdcall*)(HWND, HWND, void*);
using OneValueFn = int(__stdcall*)(std::intptr_t);
using NoArgumentFn = int(__stdcall*)();
using GetActiveViewFn = void*(__stdcall*)();
using GetPluginInfoFn = int(__stdcall*)(void*);
using GetDependFn = int(__stdcall*)(std::intptr_t, std::uint32_t*);
using CallFunctionFn = int(__stdcall*)(int, std::intptr_t);

// Filled in SetUp, and valid only while the DLL stays loaded. An export that was not found stays
// null.
struct Exports {
    InitializeFn initialize = nullptr;
    OneValueFn initializeEngine = nullptr;
    NoArgumentFn finalize = nullptr;
    GetActiveViewFn getActiveView = nullptr;
    OneValueFn changeMenuState = nullptr;
    GetPluginInfoFn getPluginInfo = nullptr;
    NoArgumentFn readPrinterSettings = nullptr;
    OneValueFn setDefaultData = nullptr;
    GetDependFn getDependPluginData = nullptr;
    CallFunctionFn callFunction = nullptr;
    NoArgumentFn checkMenuState = nullptr;
};

template <typename F>
void Find(HMODULE module, const char* name, F& out) {
    // The wanted function type is deduced from the variable passed in. EXPECT lets the remaining
    // lookups run, so one test run names each missing export.
    out = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    EXPECT_NE(reinterpret_cast<void*>(out), nullptr) << name;
}

std::wstring Text(HWND window) {
    // Room for 511 characters and the ending zero; GetWindowTextW cuts longer text. If it fails,
    // the zeroed buffer gives an empty string.
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

class DllFrame : public testing::Test {
protected:
    // The host's screen area fits the dialog template (398 x 291 dialog units).
    DllFrame() : m_windows(m_sim, true, 700, 480) {
        // The body runs after the members are built, so the engine's address and the folder's path
        // are ready to be handed to the host.
        m_sim.Context().SetEngine(&m_engine);
        m_sim.Context().SetLanguageFolder(qnu::test::SourcePath("resources/lang"));
        m_sim.Settings().SetModuleSettingsFolder(m_settings.Path());
    }
    void SetUp() override {
        m_module = LoadLibraryW(DllPath().c_str());
        ASSERT_NE(m_module, nullptr) << "cannot load " << QNU_DLL_PATH;
        Find(m_module, "FORMVIEWDLL_Initialize", m_exports.initialize);
        Find(m_module, "FORMVIEWDLL_InitializeEngine", m_exports.initializeEngine);
        Find(m_module, "FORMVIEWDLL_Finalize", m_exports.finalize);
        Find(m_module, "FORMVIEWDLL_GetActiveView", m_exports.getActiveView);
        Find(m_module, "FORMVIEWDLL_ChangeMenuState", m_exports.changeMenuState);
        Find(m_module, "FORMVIEWDLL_GetPluginInfo", m_exports.getPluginInfo);
        Find(m_module, "FORMVIEWDLL_ReadPrinterSettings", m_exports.readPrinterSettings);
        Find(m_module, "FORMVIEWDLL_SetDefaltDataToPluginDataMgr", m_exports.setDefaultData);
        Find(m_module, "FORMVIEWDLL_GetDependPluginData", m_exports.getDependPluginData);
        Find(m_module, "_FORMVIEWDLL_CallFunction@8", m_exports.callFunction);
        Find(m_module, "_FORMVIEWDLL_CheckMenuState@0", m_exports.checkMenuState);
    }
    void TearDown() override {
        // No Finalize here: the tests that open the screen end it themselves. The check also
        // covers a test that has already unloaded the DLL and set m_module to null.
        if (m_module) FreeLibrary(m_module);
    }

    // The view's window is found as the child with control id 9 of the host's screen area; the
    // result is null before Initialize and after the window is gone.
    HWND ViewWindow() const { return GetDlgItem(m_windows.ScreenParent(), 9); }

    sim::SimHost m_sim;
    sim::SimHostWindows m_windows;
    sim::ScriptedEngine m_engine;
    qnu::test::TempDir m_settings;
    HMODULE m_module = nullptr;
    Exports m_exports;
};

void SaveScreenshot(const sim::SimHostWindows& windows, const char* name) {
    // Another program's window on top must not show in the picture.
    HWND cover = CreateWindowExW(WS_EX_TOPMOST, L"Static", L"cover", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200,
                                 nullptr, nullptr, nullptr, nullptr);
    const sim::SimHostWindows::Screenshot shot = windows.Capture();
    // Removed before the first ASSERT, since a failed ASSERT returns at once and would leave the
    // topmost window on the desktop.
    if (cover) DestroyWindow(cover);
    ASSERT_GT(shot.width, 0);
    const std::vector<std::uint8_t> png = sim::EncodePng(shot.width, shot.height, shot.rgb);
    ASSERT_FALSE(png.empty());
    const std::filesystem::path folder = std::filesystem::path(ZPath(QNU_BINARY_DIR)) / "screenshots";
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    ASSERT_TRUE(out.good());
}

// A backup file recorded as this port's restore file, and stored logos in the
// host: the screen then shows a description and its options in use.
void PrepareShownState(sim::SimHost& host, const std::u16string& settingsFolder) {
    const std::u16string bak = settingsFolder + u"\\QN-P40VI Series_202612220930.BAK";
    CBakFileManager manager;
    IBakFile* file = manager.Create(2);
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(file->SetHeaderField(bak::kFieldModel, 0, ByteString(std::string_view("QN-P40VI"))), 0);
    ASSERT_EQ(file->SetHeaderField(bak::kFieldFirmware, 0, ByteString(std::string_view("20.06 QNP40VI"))), 0);
    ASSERT_EQ(file->SetHeaderField(bak::kFieldDate, 0, ByteString(std::string_view("12/22/2026 09:30"))), 0);
    ASSERT_EQ(file->AddContent(bak::kKindLogo, 1,
                               ByteString(std::string_view("\x1D\x28\x4C"
                                                           "logo"))),
              0);
    ASSERT_EQ(file->AddContent(bak::kKindPrinterSettings, 2, ByteString(std::string_view("{}"))), 0);
    ASSERT_EQ(file->Save(WideTextRef{bak.c_str()}), 0);
    const std::u16string ini = settingsFolder + u"\\QNUSTGSAV_RST.INI";
    auto w = [](const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); };
    // The port named here is also part of the next section's name, which is BackupRestore followed
    // directly by the same port text. If one changes, the other must too, or the entry no longer
    // belongs to the listed port.
    WritePrivateProfileStringW(L"PortList", L"Port", L"tcp:192.168.10.20", w(ini));
    WritePrivateProfileStringW(L"BackupRestoretcp:192.168.10.20", L"RestoreFileName", w(bak), w(ini));
    ByteString logos;
    logos.resize(0x100);
    const std::int32_t count = 1;
    // One logo is announced by a 32-bit count at offset 0x2C; memcpy writes it without needing an
    // aligned or typed pointer.
    std::memcpy(logos.data() + 0x2C, &count, sizeof count);
    host.DataManager().SetBlock(0x10002, logos);
}

TEST_F(DllFrame, TheHostsOrderOfCalls) {
    ASSERT_NE(m_module, nullptr);
    PrepareShownState(m_sim, m_settings.Path());
    // Answered at once, before Initialize.
    std::uint32_t info[3] = {1, 1, 1};
    EXPECT_EQ(m_exports.getPluginInfo(info), 0);
    EXPECT_EQ(info[0], 0x10009u);
    EXPECT_EQ(info[1], 0x10000u);
    // The array started as ones, so this zero was written by the call.
    EXPECT_EQ(info[2], 0u);
    EXPECT_EQ(m_exports.getPluginInfo(nullptr), -6);
    EXPECT_EQ(m_exports.initializeEngine(0), 0);
    EXPECT_EQ(m_exports.setDefaultData(0), 1);
    std::uint32_t depend = 5;
    EXPECT_EQ(m_exports.getDependPluginData(0, &depend), 1);
    EXPECT_EQ(depend, 0u);
    EXPECT_EQ(m_exports.callFunction(6, 0), 1);
    EXPECT_EQ(m_exports.callFunction(7, 0), -9995);
    EXPECT_EQ(m_exports.checkMenuState(), 0);
    EXPECT_EQ(m_exports.readPrinterSettings(), 1);
    EXPECT_EQ(m_exports.getActiveView(), nullptr);
    // Without a successful Initialize there is nothing to close: -2 here, 0 at the end of the
    // test.
    EXPECT_EQ(m_exports.finalize(), -2);

    // The screen: created hidden, shown, focused and left.
    ASSERT_EQ(m_exports.initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              0);
    // A second Initialize is refused with -3 and the first screen stays in use, as the calls after
    // it show.
    EXPECT_EQ(m_exports.initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              -3);
    EXPECT_NE(m_exports.getActiveView(), nullptr);
    const HWND view = ViewWindow();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(IsWindowVisible(view));
    EXPECT_TRUE(m_sim.MessageBox().Shown().empty());  // English is the context's language

    // The argument selects the step: 2 shows the screen, 1 hides it and answers 0, 3 is accepted
    // while it is shown, and an unknown value such as 9 gives -1.
    EXPECT_EQ(m_exports.changeMenuState(2), 1);
    EXPECT_TRUE(IsWindowVisible(view));
    EXPECT_EQ(m_sim.Messages().Recorded(host::kMsgViewShown).size(), 1u);

    // The English texts of 0409.DAT on the controls.
    lang::CLangResMgr texts;
    ASSERT_EQ(texts.SelectLanguageFile(qnu::test::SourcePath("resources/lang"), 0x409, 0x409), 2);
    ASSERT_EQ(texts.LoadSections(u"QNUSTGSAV_RST_DLL"), 0);
    int compared = 0;
    // Table ids with no control on this view are passed over, so the walk compares what both sides
    // have.
    for (const auto& [id, entry] : texts.Table(lang::LangTable::Caption)) {
        if (const HWND item = GetDlgItem(view, id)) {
            EXPECT_EQ(Text(item), std::wstring(entry.m_text.begin(), entry.m_text.end())) << id;
            ++compared;
        }
    }
    // Guards against a loop that found no controls and so compared nothing.
    EXPECT_GE(compared, 10);
    const HWND logoMode = GetDlgItem(view, 11024);
    EXPECT_EQ(SendMessageW(logoMode, CB_GETCOUNT, 0, 0),
              static_cast<LRESULT>(texts.ComboItems().at(11024).size()));
    EXPECT_EQ(SendMessageW(GetDlgItem(view, 11002), BM_GETCHECK, 0, 0), BST_CHECKED);
    // Built from the file made in PrepareShownState: model, a space and firmware, then the date,
    // then the names of the kinds it holds, logo first. The lines are parted by a lone carriage
    // return.
    EXPECT_EQ(Text(GetDlgItem(view, 11018)),
              L"QN-P40VI 20.06 QNP40VI\r12/22/2026 09:30\r(Logo Data,Printer Settings)");
    SaveScreenshot(m_windows, "backup_restore_view_en.png");

    EXPECT_EQ(m_exports.changeMenuState(3), 1);
    EXPECT_EQ(m_exports.changeMenuState(1), 0);
    EXPECT_FALSE(IsWindowVisible(view));
    EXPECT_EQ(m_exports.changeMenuState(9), -1);
    EXPECT_EQ(m_exports.readPrinterSettings(), 1);
    EXPECT_EQ(m_exports.checkMenuState(), 0);

    EXPECT_EQ(m_exports.finalize(), 0);
    EXPECT_FALSE(IsWindow(view));
    EXPECT_EQ(m_exports.getActiveView(), nullptr);
    // The printer-settings document must be given back exactly once over the whole life of the
    // screen.
    EXPECT_EQ(m_sim.Documents().ReleaseCount(host::kDocumentPrinterSettings), 1);
}

TEST_F(DllFrame, UnloadingWithoutFinalizeDestroysTheScreen) {
    ASSERT_NE(m_module, nullptr);
    ASSERT_EQ(m_exports.initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              0);
    const HWND view = ViewWindow();
    ASSERT_TRUE(IsWindow(view));
    FreeLibrary(m_module);
    // Keeps TearDown from freeing the module a second time.
    m_module = nullptr;
    // Unloading has to take the window with it, since code in the DLL can no longer answer its
    // messages.
    EXPECT_FALSE(IsWindow(view));
}

TEST_F(DllFrame, AClosedHostLeavesNothingBehind) {
    // The host destroys the screen's parent before it finalizes the module.
    ASSERT_NE(m_module, nullptr);
    ASSERT_EQ(m_exports.initialize(m_windows.MainWindow(), m_windows.ScreenParent(), m_sim.ContextRecord()),
              0);
    const HWND view = ViewWindow();
    // Windows destroys a child together with its parent; destroying the view's own window gives
    // the module the same loss without taking down the host's. Afterwards the active view is null
    // and showing it gives -1, yet Finalize still succeeds.
    DestroyWindow(view);
    EXPECT_EQ(m_exports.getActiveView(), nullptr);
    EXPECT_EQ(m_exports.changeMenuState(2), -1);
    EXPECT_EQ(m_exports.finalize(), 0);
}

TEST(DllFrameFile, ExportsExactlyTheModulesNamesAndImportsOnlySystemLibraries) {
    const test::PeDirectories pe = test::ReadPeDirectories(DllPath());
    ASSERT_TRUE(pe.valid);
    const std::set<std::string> expected = {
        "FORMVIEWDLL_Initialize",
        "FORMVIEWDLL_InitializeEngine",
        "FORMVIEWDLL_Finalize",
        "FORMVIEWDLL_GetActiveView",
        "FORMVIEWDLL_ChangeMenuState",
        "FORMVIEWDLL_GetPluginInfo",
        "FORMVIEWDLL_ReadPrinterSettings",
        "FORMVIEWDLL_SetDefaltDataToPluginDataMgr",
        "FORMVIEWDLL_GetDependPluginData",
        "_FORMVIEWDLL_CallFunction@8",
        "_FORMVIEWDLL_CheckMenuState@0",
        "CreateBakFileManager",
        "ReleaseBakFileManager",
    };
    // Comparing whole sets fails on an extra export as well as on a missing one.
    EXPECT_EQ(pe.exports, expected);

    const std::set<std::string> system = {
        "kernel32.dll", "user32.dll",   "gdi32.dll",    "advapi32.dll", "shell32.dll",
        "shlwapi.dll",  "comdlg32.dll", "comctl32.dll", "ole32.dll",    "winmm.dll",
        "crypt32.dll",  "bcrypt.dll",   "msvcrt.dll",   "ws2_32.dll",   "uxtheme.dll",
    };
    // An empty list would let the loop below pass without a check.
    EXPECT_FALSE(pe.imports.empty());
    // Taken by value because it is put into lower case in place; import tables may spell a name
    // KERNEL32.dll. The unsigned char parameter is needed because tolower is undefined for
    // negative character values.
    for (std::string name : pe.imports) {
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // rfind with position 0 can match only at the start, so this is a prefix test. A compiler
        // runtime such as libstdc++-6.dll matches neither the prefix nor the list and fails.
        const bool apiSet = name.rfind("api-ms-win-", 0) == 0;
        EXPECT_TRUE(system.count(name) || apiSet) << name << " is not a system library";
    }
}

}  // namespace
}  // namespace qnu
