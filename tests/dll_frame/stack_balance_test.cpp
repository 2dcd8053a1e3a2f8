// The calling contract between the module and a host built apart from it,
// measured on the stack (i686, where every operation removes its own
// arguments): a caller that passes another number of argument bytes than the
// callee removes leaves its stack off by the difference.
//
// - Every host operation the module calls is called here as the module's own
//   declaration makes the call, on the simulated host's object (declared from
//   the host's side on its own): the bytes passed must be those the interface
//   lists, and the host's operation must remove exactly those.
// - Every export of the shipped DLL, and the operations the host and other
//   modules call on its objects (view protocol, backup-file manager, files,
//   content supplier), are called with the argument words the interface
//   lists: each must remove exactly those.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frame/common_form_view.h"
#include "host_interface/host_interface.h"
#include "host_services.h"
#include "measured_call.h"
#include "qnu/bak_file.h"
#include "qnu/byte_string.h"
#include "scripted_engine.h"
#include "sim_engine.h"
#include "sim_host.h"
#include "sim_host_windows.h"
#include "support/host_bridge.h"
#include "support/temp_dir.h"
#include "tcp_engine.h"

namespace qnu {
namespace {

using test::AsModule;
using test::CallFunction;
using test::CallOperation;
using test::Measured;

// One call: what it is, the argument words the interface lists for it, and
// the call itself (which also checks that it reached the intended operation).
struct Case {
    std::string name;
    // Written by hand from the interface and not computed from a declaration, so that it can
    // disagree with one.
    std::uint32_t words;
    // Runs when ExpectBalanced reaches the case, not when the list is built; variables captured by
    // reference therefore hold what earlier cases left in them.
    std::function<Measured()> call;
};

// Runs the cases in list order, which some lists depend on: a later call reads what an earlier one
// stored. Failures are EXPECTs, so one unbalanced operation does not hide the others.
void ExpectBalanced(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        const Measured m = c.call();
        // Each argument is one 4-byte word: Show lists 4 words, so 16 bytes must go in and 16 must
        // be removed.
        const auto listed = static_cast<std::int32_t>(4 * c.words);
        // The two checks point to different sides. A wrong pushed count means that the declaration
        // used for the call has another number of parameters; a wrong popped count means that the
        // called function removes another number than the interface lists. Where the words are
        // given by hand, pushed follows from the same list, and only the second can differ for a
        // function that was found.
        EXPECT_EQ(static_cast<std::int32_t>(m.pushed), listed)
            << c.name << ": the caller passes " << m.pushed << " argument bytes, the interface lists "
            << listed;
        EXPECT_EQ(m.popped, listed) << c.name << ": the callee removes " << m.popped
                                    << " argument bytes, the interface lists " << listed;
    }
}

// The low byte of EAX: a true/false result.
bool AsBool(const Measured& m) {
    // A bool is returned in AL alone; the other 24 bits of EAX may hold leftovers, so 0xABCDEF00
    // is false.
    return (m.result & 0xFF) != 0;
}

TEST(StackBalance, HostOperationsTakeTheArgumentListsOfTheInterface) {
    sim::SimHost sim;
    // The values set here are what the operations below must hand back. Without them a call that
    // landed in a wrong slot could not be told from the right one.
    sim.Settings().SetModuleSettingsFolder(u"C:\\Settings");
    sim.Settings().SetUtilityName(u"QN Printer Utility");
    sim.Settings().SetSetting(u"common", u"UtilityName", u"QN Utility");
    sim.Capabilities().SetCapability("Setting/Cap", "on");

    // AsModule gives the host's object the type that the module declares for it. The slot and word
    // count then come from the module's header while the code that runs is the host's, which is
    // what lets the test find a difference between the two.
    host::IMessageBoxService* boxes = AsModule(&sim.MessageBox());
    host::IDocumentProvider* provider = AsModule(&sim.Documents());
    host::IHostSettingsReader* settings = AsModule(&sim.Settings());
    host::ICapabilityReader* capabilities = AsModule(&sim.Capabilities());
    host::IHostDocument* document = AsModule(&sim.PrinterSettings());
    host::IHostDocument* supplementary = AsModule(&sim.Supplementary());
    host::IDocumentAccessor* accessor = AsModule(&sim.PrinterSettings().Work());
    host::IPluginDataManager* dataManager = AsModule(&sim.DataManager());
    qnuhost::HostMessageBoxes qnuhostBoxes(false, host::kAnswerYes, [](const std::string&) {});
    host::IMessageBoxService* qnuhostService = AsModule(&qnuhostBoxes);

    host::HostString name{nullptr};
    char16_t wide[260] = {};
    char narrow[256] = {};
    // Shared by several cases; each sets it to 0 before its call, so a value checked afterwards
    // comes from that call.
    std::uint32_t length = 0;
    std::uint8_t bytes[64] = {};
    host::IHostDocument* gotDocument = nullptr;
    host::IDocumentAccessor* gotAccessor = nullptr;

    // The order carries state: GetDocument precedes ReleaseDocument, the accessor loads a text
    // before the cases that read and change it, Clear comes last among them, and Request precedes
    // Read.
    ExpectBalanced({
        {"message box 1", 4,
         [&] {
             Measured m = CallOperation(boxes, &host::IMessageBoxService::Show, nullptr,
                                        host::kBoxInformation, u"Shown", 0);
             // Balance alone would not show that a neighbouring slot with equally many arguments
             // was called, so the cases here also look for a trace of the intended operation.
             EXPECT_EQ(sim.MessageBox().Shown().back().text, u"Shown");
             return m;
         }},
        {"qnuhost message box 1", 4,
         [&] {
             Measured m = CallOperation(qnuhostService, &host::IMessageBoxService::Show, nullptr,
                                        host::kBoxQuestion, u"Sure?", 0);
             EXPECT_EQ(static_cast<int>(m.result), host::kAnswerYes);
             return m;
         }},
        {"document provider 1", 2,
         [&] {
             Measured m = CallOperation(provider, &host::IDocumentProvider::GetDocument,
                                        host::kDocumentPrinterSettings, &gotDocument);
             EXPECT_EQ(m.result, 0u);
             EXPECT_EQ(gotDocument, document);
             return m;
         }},
        {"document provider 2", 1,
         [&] {
             Measured m = CallOperation(provider, &host::IDocumentProvider::ReleaseDocument,
                                        host::kDocumentPrinterSettings);
             EXPECT_EQ(sim.Documents().ReleaseCount(host::kDocumentPrinterSettings), 1);
             return m;
         }},
        {"settings reader 1", 1,
         [&] {
             Measured m = CallOperation(settings, &host::IHostSettingsReader::GetUtilityName, &name);
             EXPECT_EQ(std::u16string(name.m_text ? name.m_text : u""), u"QN Printer Utility");
             return m;
         }},
        {"settings reader 5", 1,
         [&] {
             Measured m =
                 CallOperation(settings, &host::IHostSettingsReader::GetFolder, host::kFolderModuleSettings);
             // On i686 the pointer returned fits in EAX, so it can be rebuilt from the 32-bit
             // result. Null becomes an empty string and fails as a plain mismatch.
             const auto* folder = reinterpret_cast<const char16_t*>(static_cast<std::uintptr_t>(m.result));
             EXPECT_EQ(std::u16string(folder ? folder : u""), u"C:\\Settings");
             return m;
         }},
        {"settings reader 6", 4,
         [&] {
             Measured m = CallOperation(settings, &host::IHostSettingsReader::GetSetting, u"common",
                                        u"UtilityName", wide, 260u);
             EXPECT_EQ(std::u16string(wide), u"QN Utility");
             return m;
         }},
        {"capability reader 1", 5,
         [&] {
             Measured m = CallOperation(capabilities, &host::ICapabilityReader::HasCapability, "Setting/Cap",
                                        narrow, 256u, 0, 0);
             EXPECT_TRUE(AsBool(m));
             return m;
         }},
        {"capability reader 3", 5,
         [&] {
             Measured m =
                 CallOperation(capabilities, &host::ICapabilityReader::GetModelNameWide, 1, wide, 256u, 0, 0);
             EXPECT_TRUE(AsBool(m));
             EXPECT_NE(wide[0], u'\0');
             return m;
         }},
        {"capability reader 4", 5,
         [&] {
             Measured m = CallOperation(capabilities, &host::ICapabilityReader::GetModelNameNarrow, 1, narrow,
                                        256u, 0, 0);
             EXPECT_TRUE(AsBool(m));
             EXPECT_NE(narrow[0], '\0');
             return m;
         }},
        {"document 3", 2,
         [&] {
             Measured m = CallOperation(document, &host::IHostDocument::GetAccessor, host::kAccessorWork,
                                        &gotAccessor);
             EXPECT_EQ(static_cast<int>(m.result), host::kDocOk);
             EXPECT_EQ(gotAccessor, accessor);
             return m;
         }},
        {"document 7", 6,
         [&] {
             length = 0;
             Measured m = CallOperation(document, &host::IHostDocument::MakeCommand, host::kMakeJsonCommand,
                                        0, "{}", 2u, nullptr, &length);
             EXPECT_EQ(length, 11u);  // the 9-byte command header and the text
             return m;
         }},
        {"document 8", 0,
         [&] {
             Measured m = CallOperation(document, &host::IHostDocument::PrepareExchange);
             EXPECT_EQ(sim.PrinterSettings().PrepareExchangeCount(), 1);
             return m;
         }},
        {"document 9", 0,
         [&] {
             Measured m = CallOperation(document, &host::IHostDocument::FinishExchange);
             EXPECT_EQ(sim.PrinterSettings().FinishExchangeCount(), 1);
             return m;
         }},
        {"supplementary document 11", 5,
         [&] {
             sim.Supplementary().SetBlock(1, ByteString(std::string_view("block")));
             length = 0;
             Measured m = CallOperation(supplementary, &host::IHostDocument::GetSupplementaryData, 1, 0, 0,
                                        nullptr, &length);
             EXPECT_EQ(length, 5u);
             return m;
         }},
        {"accessor 2", 2,
         [&] {
             // The raw string {"A":"b"} is nine characters long; the length is passed apart from
             // the text, and GetText below reports the same 9.
             Measured m = CallOperation(accessor, &host::IDocumentAccessor::Load, R"({"A":"b"})", 9u);
             EXPECT_EQ(sim.PrinterSettings().Work().Value("A"), "b");
             return m;
         }},
        {"accessor 3", 3,
         [&] {
             length = 0;
             Measured m = CallOperation(accessor, &host::IDocumentAccessor::GetText, nullptr, 0u, &length);
             EXPECT_EQ(length, 9u);
             return m;
         }},
        {"accessor 4", 5,
         [&] {
             length = 0;
             Measured m =
                 CallOperation(accessor, &host::IDocumentAccessor::GetValue, "A", 1u, nullptr, 0u, &length);
             // A size query on GetValue ends in kDocBufferTooSmall and still sets the length: 2
             // for the one-letter value b, so one more than its text, where GetText counted the
             // text alone.
             EXPECT_EQ(static_cast<int>(m.result), host::kDocBufferTooSmall);
             EXPECT_EQ(length, 2u);
             return m;
         }},
        {"accessor 7", 4,
         [&] {
             Measured m = CallOperation(accessor, &host::IDocumentAccessor::SetValue, "A", 1u, "c", 1u);
             EXPECT_EQ(sim.PrinterSettings().Work().Value("A"), "c");
             return m;
         }},
        {"accessor 8", 4,
         [&] {
             Measured m = CallOperation(accessor, &host::IDocumentAccessor::AddValue, "D/E", 3u, "f", 1u);
             EXPECT_EQ(sim.PrinterSettings().Work().Value("D/E"), "f");
             return m;
         }},
        {"accessor 1", 0,
         [&] {
             Measured m = CallOperation(accessor, &host::IDocumentAccessor::Clear);
             EXPECT_EQ(sim.PrinterSettings().Work().Text(), "{}");
             return m;
         }},
        {"data manager 4", 3,
         [&] {
             // The block's four bytes equal the size asked for in both calls. Request must report
             // success before Read fetches the same id.
             sim.DataManager().SetBlock(0x10002, ByteString(std::string_view("data")));
             Measured m = CallOperation(dataManager, &host::IPluginDataManager::Request, 0x10002u, bytes, 4u);
             EXPECT_EQ(m.result, 0u);
             return m;
         }},
        {"data manager 5", 3,
         [&] {
             Measured m = CallOperation(dataManager, &host::IPluginDataManager::Read, 0x10002u, bytes, 4u);
             EXPECT_EQ(m.result, 0u);
             EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), 4), "data");
             return m;
         }},
    });
}

// The engine's operations and entry points, on each engine the host has.
void ExpectEngineBalanced(const char* engineName, host::ICommEngine* engine) {
    std::uint8_t buffer[16] = {};
    std::uint32_t count = 0;
    host::DeviceInfoBlock block{};
    auto named = [&](const char* name) { return std::string(engineName) + " " + name; };
    // The entry points may be read only when this flag is set, so the function stops before
    // touching them.
    ASSERT_NE(engine->m_hasEntryPoints, 0u);
    // The claim comes before clear, write, read and status, and the release is the last operation,
    // so the engine is handed on unclaimed to the entry points.
    std::vector<Case> cases = {
        {named("7 reset"), 0, [&] { return CallOperation(engine, &host::ICommEngine::Reset); }},
        {named("6 claim"), 1, [&] { return CallOperation(engine, &host::ICommEngine::Claim, 1); }},
        {named("3 clear"), 0, [&] { return CallOperation(engine, &host::ICommEngine::Clear); }},
        {named("2 write"), 4,
         [&] { return CallOperation(engine, &host::ICommEngine::Write, "\x1B@", 2u, &count, 0); }},
        {named("1 read"), 4,
         [&] { return CallOperation(engine, &host::ICommEngine::Read, buffer, 16u, &count, 0); }},
        {named("8 status"), 1, [&] { return CallOperation(engine, &host::ICommEngine::Status, &count); }},
        {named("6 release"), 1, [&] { return CallOperation(engine, &host::ICommEngine::Claim, 0); }},
    };
    // The entry points this engine has.
    if (engine->m_reconnectStep1)
        cases.push_back({named("+0x14"), 1, [&] { return CallFunction(engine->m_reconnectStep1, &block); }});
    // A null entry point is one this engine lacks; calling it would jump to address 0, so no case
    // is added.
    if (engine->m_reconnectStep2)
        cases.push_back({named("+0x18"), 1, [&] { return CallFunction(engine->m_reconnectStep2, &block); }});
    if (engine->m_reconnectStep3)
        cases.push_back({named("+0x34"), 0, [&] { return CallFunction(engine->m_reconnectStep3); }});
    if (engine->m_preRestore)
        cases.push_back({named("+0x44"), 0, [&] { return CallFunction(engine->m_preRestore); }});
    if (engine->m_probe)
        cases.push_back({named("+0x48"), 1, [&] { return CallFunction(engine->m_probe, &block); }});
    ExpectBalanced(cases);
}

TEST(StackBalance, EngineOperationsAndEntryPointsTakeTheArgumentListsOfTheInterface) {
    // Declared outside the block because the engine works on it and must be gone first.
    sim::PrinterModel printer;
    {
        sim::SimEngine engine(printer);
        host::ICommEngine* asModule = AsModule(&engine);
        // ExpectEngineBalanced leaves out missing entry points in silence. The printer engine is
        // required to have all five, so each of them is measured at least once.
        EXPECT_TRUE(asModule->m_reconnectStep1 && asModule->m_reconnectStep2 && asModule->m_reconnectStep3 &&
                    asModule->m_preRestore && asModule->m_probe);
        ExpectEngineBalanced("printer engine", asModule);
    }
    sim::ScriptedEngine scripted;
    ExpectEngineBalanced("scripted engine", AsModule(&scripted));
    // qnuhost's engine, with nobody listening: every operation answers at once.
    sim::TcpEngineConfig config;
    config.port = 1;
    sim::TcpEngine tcp(config);
    ExpectEngineBalanced("tcp engine", AsModule(&tcp));
}

TEST(StackBalance, SiblingEntryPointsTakeTheArgumentListOfCallFunction) {
    sim::SimHost sim;
    sim::SimSibling& sibling = sim.AddSibling(u"QNUSibling.dll");
    sibling.Answer(host::kSiblingSettingsSize, sim::SizeReply(12));
    // The entry point as the module reads it from the plug-in table.
    const host::PluginTable* table = AsModule(sim.Plugins().Table());
    // Exactly one sibling was added; the check also protects the read of entry 0 below.
    ASSERT_EQ(table->m_count, 1);
    const host::ModuleFunction function = table->m_entries[0]->m_callFunction;
    std::uint32_t size = 0;
    ExpectBalanced({
        {"sibling 20", 2,
         [&] {
             // The second argument is declared as an integer wide enough for a pointer, and this
             // request uses it as the address for the answer.
             Measured m =
                 CallFunction(function, host::kSiblingSettingsSize, reinterpret_cast<std::intptr_t>(&size));
             EXPECT_EQ(static_cast<int>(m.result), host::kAnswerOk);
             // The 12 comes from the reply set up above, so the call reached that sibling and its
             // answer was written through the pointer.
             EXPECT_EQ(size, 12u);
             return m;
         }},
    });
}

// ---------------------------------------------------------------------------
// The shipped DLL, called as the host and other modules call it.

std::wstring DllPath() {
    // Makes Z:\build\x.dll of /build/x.dll; LoadLibraryW gets a full path and so does not search
    // its folders for the DLL.
    std::wstring path = L"Z:";
    for (const char* p = QNU_DLL_PATH; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
    return path;
}

class StackBalanceDll : public testing::Test {
protected:
    // m_windows needs a finished m_sim, and the body needs the engine and the folder, so m_sim has
    // to stay declared before m_windows.
    StackBalanceDll() : m_windows(m_sim, false, 700, 480) {
        m_sim.Context().SetEngine(&m_engine);
        m_sim.Context().SetLanguageFolder(test::SourcePath("resources/lang"));
        m_sim.Settings().SetModuleSettingsFolder(m_folder.Path());
    }
    void SetUp() override {
        m_module = LoadLibraryW(DllPath().c_str());
        ASSERT_NE(m_module, nullptr) << "cannot load " << QNU_DLL_PATH;
    }
    void TearDown() override {
        if (m_module) FreeLibrary(m_module);
    }
    const void* Export(const char* name) {
        const void* function = reinterpret_cast<const void*>(GetProcAddress(m_module, name));
        EXPECT_NE(function, nullptr) << name;
        return function;
    }
    // An export called with the argument words the interface lists for it.
    // `mask` selects the bits of EAX that hold the result.
    Case Call(const char* name, std::initializer_list<std::uint32_t> words, std::int32_t expected,
              std::uint32_t mask = 0xFFFFFFFFu) {
        // An initializer_list does not own its values; the vector is copied into the stored call
        // and stays valid as long as the case.
        const std::vector<std::uint32_t> list(words);
        return {name, static_cast<std::uint32_t>(list.size()), [this, name, list, expected, mask] {
                    const void* function = Export(name);
                    // A zero measurement keeps the run going; for an export with arguments it also
                    // fails the pushed check.
                    if (!function) return Measured{};
                    const Measured m = CallWords(function, nullptr, list);
                    // With mask 0xFF a result of 0x12345601 passes for an expected 1; the full
                    // mask compares all 32 bits, so negative codes work as well.
                    EXPECT_EQ(m.result & mask, static_cast<std::uint32_t>(expected) & mask) << name;
                    return m;
                }};
    }
    static Measured CallWords(const void* function, const void* object,
                              const std::vector<std::uint32_t>& words) {
        return test::MeasuredCall(function, object, words);
    }

    sim::SimHost m_sim;
    sim::SimHostWindows m_windows;
    sim::ScriptedEngine m_engine;
    test::TempDir m_folder;
    HMODULE m_module = nullptr;
};

template <typename T>
std::uint32_t W(T* pointer) {
    // Keeps the whole address only where pointers have 32 bits, as on i686.
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(pointer));
}

TEST_F(StackBalanceDll, ExportsAndTheViewProtocolRemoveTheirArguments) {
    ASSERT_NE(m_module, nullptr);
    std::uint32_t info[3] = {};
    std::uint32_t depend = 5;
    // Listed in the order in which the host calls: queries first, then Initialize, then showing
    // the screen. ChangeMenuState needs the window that Initialize made, so these cases cannot be
    // moved up.
    ExpectBalanced({
        Call("FORMVIEWDLL_GetPluginInfo", {W(info)}, 0),
        Call("FORMVIEWDLL_InitializeEngine", {0}, 0),
        Call("FORMVIEWDLL_SetDefaltDataToPluginDataMgr", {0}, 1),
        Call("FORMVIEWDLL_GetDependPluginData", {0, W(&depend)}, 1),
        Call("_FORMVIEWDLL_CallFunction@8", {6, 0}, 1),
        Call("_FORMVIEWDLL_CheckMenuState@0", {}, 0),
        Call("FORMVIEWDLL_ReadPrinterSettings", {}, 1),
        Call("FORMVIEWDLL_Initialize",
             {W(m_windows.MainWindow()), W(m_windows.ScreenParent()), W(m_sim.ContextRecord())}, 0),
        Call("FORMVIEWDLL_ChangeMenuState", {2}, 1),
        Call("FORMVIEWDLL_ChangeMenuState", {3}, 1),
    });
    // The returned pointer is not known beforehand, so this export is called directly and not
    // through Call, which compares with a fixed value.
    const Measured active = test::MeasuredCall(Export("FORMVIEWDLL_GetActiveView"), nullptr, {});
    EXPECT_EQ(active.popped, 0);
    // The DLL's object is used through this program's own declaration of the class, so the table
    // layout of both builds has to agree.
    auto* view = reinterpret_cast<frame::CCommonFormView*>(static_cast<std::uintptr_t>(active.result));
    ASSERT_NE(view, nullptr);

    // The view's operations, in the slots its declaration gives them.
    frame::CommTimeouts timeouts{};
    frame::RebootWaitParameters reboot{};
    std::uint8_t block[0x100] = {};
    // Takes the slot from the declared member but the words from the list: a parameter added to
    // the declaration alone changes nothing in the call, while the callee would then remove more
    // than was listed.
    auto op = [&](const char* name, auto member, std::initializer_list<std::uint32_t> words) {
        const std::vector<std::uint32_t> list(words);
        const std::size_t slot = test::SlotOf(member);
        return Case{std::string("view ") + name, static_cast<std::uint32_t>(list.size()),
                    [view, slot, list] { return CallWords(test::SlotFunction(view, slot), view, list); }};
    };
    using V = frame::CCommonFormView;
    ExpectBalanced({
        op("SkipDestroyOnFinalize", &V::SkipDestroyOnFinalize, {}),
        op("ReadPrinterSettings", &V::ReadPrinterSettings, {}),
        op("HasPendingChanges", &V::HasPendingChanges, {}),
        op("CanLeaveScreen", &V::CanLeaveScreen, {}),
        op("CheckMenuState", &V::CheckMenuState, {}),
        op("ReservedQuery", &V::ReservedQuery, {}),
        op("OnLeaveWithChanges", &V::OnLeaveWithChanges, {}),
        op("GetCommTimeouts", &V::GetCommTimeouts, {W(&timeouts)}),
        op("OnScreenShown", &V::OnScreenShown, {}),
        op("DataManagerRequest", &V::DataManagerRequest, {0x10002, W(block), sizeof block}),
        op("OwnDataManagerRequest", &V::OwnDataManagerRequest, {W(block), sizeof block}),
        op("DataManagerRead", &V::DataManagerRead, {0x10002, W(block), sizeof block}),
        op("OwnDataManagerRead", &V::OwnDataManagerRead, {W(block), sizeof block}),
        op("SetReconnectParameters", &V::SetReconnectParameters, {0, 0, 0, 0}),
        op("OnSize", &V::OnSize, {0, 600, 400}),
        op("GetRebootWaitParameters", &V::GetRebootWaitParameters, {W(&reboot)}),
        op("CloseHost", &V::CloseHost, {}),
    });
    EXPECT_EQ(timeouts.m_count, 30);
    EXPECT_GT(reboot.m_initialWaitMs, 0);
    // The close request reaches the host's window as a message, so the pending ones must be
    // handled before the count is read. It must be exactly one.
    sim::SimHostWindows::PumpPending();
    EXPECT_EQ(m_windows.CloseRequests(), 1);

    // Kept apart from the first list because the view must stay alive for the operations above;
    // leaving the screen answers 0 and comes before Finalize.
    ExpectBalanced({
        Call("FORMVIEWDLL_ChangeMenuState", {1}, 0),
        Call("FORMVIEWDLL_Finalize", {}, 0),
    });
}

TEST_F(StackBalanceDll, BackupFileObjectsRemoveTheirArguments) {
    ASSERT_NE(m_module, nullptr);
    IBakFileManager* manager = nullptr;
    // The two manager exports return a one-byte bool: only AL counts.
    ExpectBalanced({Call("CreateBakFileManager", {W(&manager)}, 1, 0xFF)});

    ASSERT_NE(manager, nullptr);

    const std::u16string path = m_folder.File(u"balance.BAK");
    // Refers to the text of path, which therefore has to live until the last case that uses it.
    const WideTextRef pathRef{path.c_str()};
    ByteString out;
    const ByteString model(std::string_view("QN-P40VI"));
    const ByteString settings(std::string_view("{}"));
    // Null while the list is built. Earlier cases fill these pointers and later ones call through
    // them.
    IBakFile* file = nullptr;
    IBakFile* opened = nullptr;
    IBakFile* v1 = nullptr;
    // 9 is not the expected answer; the 0 checked at the end shows that the call wrote its result
    // even for a file that is no logo.
    std::uint8_t kind = 9;
    // The object is taken as a reference to the pointer variable and captured by reference. A copy
    // would freeze the null that file, opened and v1 hold when the list is built; this way each
    // case reads the pointer when it runs.
    auto op = [](std::string name, auto*& object, std::size_t slot,
                 std::initializer_list<std::uint32_t> words, std::function<void(std::uint32_t)> check) {
        const std::vector<std::uint32_t> list(words);
        return Case{name, static_cast<std::uint32_t>(list.size()), [&object, slot, list, check] {
                        const Measured m = CallWords(test::SlotFunction(object, slot), object, list);
                        // Runs inside the case, so a pointer returned by Create or Open is stored
                        // before the next case needs it.
                        check(m.result);
                        return m;
                    }};
    };
    auto result = [](std::int32_t expected) {
        // expected is copied into the inner function, which is called long after result has
        // returned.
        return [expected](std::uint32_t r) { EXPECT_EQ(static_cast<std::int32_t>(r), expected); };
    };
    IBackupContens* contents = nullptr;
    // Each step prepares a later one: Create gives the file, the header field and content are set
    // before Save, Save writes the path that Open reads, and a second Create gives the version-1
    // object. Moving a case may leave it with a null object. Cases with an empty check measure the
    // stack alone.
    ExpectBalanced({
        op("manager 2 Create", manager, 2, {2},
           [&](std::uint32_t r) { file = reinterpret_cast<IBakFile*>(r); }),
        op("file 7 Backup", file, 7, {}, result(0)),
        op("file 1 GetContents", file, 1, {},
           [&](std::uint32_t r) { contents = reinterpret_cast<IBackupContens*>(r); }),
        op("contents 1 SetSource", contents, 1, {16, 0}, [](std::uint32_t) {}),
        op("contents 2 GetContent", contents, 2, {2, 1, W(&out)}, result(-1)),
        op("file 2 SetProperty", file, 2, {bak::kPropPrinterSettingsOn, 1}, [](std::uint32_t) {}),
        op("file 4 SetHeaderField", file, 4, {bak::kFieldModel, 0, W(&model)}, result(0)),
        op("file 6 AddContent", file, 6, {bak::kKindPrinterSettings, 2, W(&settings)}, result(0)),
        op("file 3 GetProperty", file, 3, {bak::kFieldModel, 0, W(&out)}, result(0)),
        op("file 8 Save", file, 8, {W(&pathRef)}, result(0)),
        op("manager 1 Open", manager, 1, {W(&pathRef)},
           [&](std::uint32_t r) { opened = reinterpret_cast<IBakFile*>(r); }),
        op("file 5 ReadContent", opened, 5, {bak::kKindPrinterSettings, 2, W(&out)}, result(0)),
        op("file 11 ReadContentAt", opened, 11, {0, W(&out)}, result(0)),
        op("file 9 Restore", opened, 9, {}, result(-1)),
        op("file 10 GetRestoredPassword", opened, 10, {W(&out)}, [](std::uint32_t) {}),
        op("manager 3 GetLogoFileKind", manager, 3, {W(&pathRef), W(&kind)},
           [&](std::uint32_t r) { EXPECT_EQ(r & 0xFF, 0u); }),
        op("manager 2 Create 1", manager, 2, {1},
           [&](std::uint32_t r) { v1 = reinterpret_cast<IBakFile*>(r); }),
        op("version-1 file 3 GetProperty", v1, 3, {bak::kFieldVersion, 0, W(&out)}, result(0)),
        op("version-1 file 5 ReadContent", v1, 5, {bak::kTypePrinterSettings, 0, W(&out)},
           [](std::uint32_t) {}),
        op("version-1 file 9 Restore", v1, 9, {}, [](std::uint32_t) {}),
    });
    EXPECT_NE(file, nullptr);
    EXPECT_NE(opened, nullptr);
    EXPECT_EQ(kind, 0u);
    // Comes last because the file pointers were obtained through this manager; nothing calls on
    // them afterwards.
    ExpectBalanced({Call("ReleaseBakFileManager", {W(&manager)}, 1, 0xFF)});
    EXPECT_EQ(manager, nullptr);
}

}  // namespace
}  // namespace qnu
