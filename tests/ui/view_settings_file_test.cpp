// The screen's settings file: port keys, the port list and the per-port
// restore file name, on the real private-profile functions.
#include <gtest/gtest.h>

#include <windows.h>

#include "support/temp_dir.h"
#include "ui/settings_file.h"

namespace qnu::ui {
namespace {

std::u16string Read(const std::u16string& file, const char16_t* section, const char16_t* key) {
    wchar_t buffer[512] = {};
    GetPrivateProfileStringW(reinterpret_cast<const wchar_t*>(section), reinterpret_cast<const wchar_t*>(key),
                             L"<none>", buffer, 512, reinterpret_cast<const wchar_t*>(file.c_str()));
    return reinterpret_cast<const char16_t*>(buffer);
}

void Write(const std::u16string& file, const std::u16string& section, const char16_t* key,
           const char16_t* value) {
    WritePrivateProfileStringW(reinterpret_cast<const wchar_t*>(section.c_str()),
                               reinterpret_cast<const wchar_t*>(key), reinterpret_cast<const wchar_t*>(value),
                               reinterpret_cast<const wchar_t*>(file.c_str()));
}

TEST(ViewSettingsFile, PortKeys) {
    struct Case {
        std::u16string_view port, key;
    } cases[] = {
        {u"tcp:192.168.0.10", u"tcp:192.168.0.10"},
        {u"pipe://QN/Printer 1", u"pipe://QN/Printer 1"},
        {u"QN-T30 Receipt", u"pipe://QN/QN-T30 Receipt"},
        {u"", u"pipe://QN/"},
    };
    for (const auto& c : cases) EXPECT_EQ(MakePortKey(c.port), c.key);
    EXPECT_EQ(MakePortKey(std::u16string(400, u'x')).size(), 259u);
}

TEST(ViewSettingsFile, PortListGrowsWithinItsBuffer) {
    EXPECT_EQ(AddToPortList(u"tcp:a", u"tcp:b"), u"tcp:a,tcp:b");
    EXPECT_EQ(AddToPortList(u"tcp:a,tcp:b", u"tcp:a"), u"tcp:a,tcp:b");
    // Full: the oldest entries give way, the newest key is kept whole.
    std::u16string list;
    for (int i = 0; i < 30; ++i)
        list = AddToPortList(list.empty() ? u"tcp:10.0.0.100" : list,
                             u"tcp:10.0.0." + std::u16string(1, u'A' + i % 26) + u"x");
    EXPECT_LE(list.size(), 255u);
    EXPECT_NE(list.find(u"tcp:10.0.0.Dx"), std::u16string::npos);
    EXPECT_EQ(list.find(u"tcp:10.0.0.100"), std::u16string::npos);
    EXPECT_EQ(list.front(), u't');  // no dangling piece of an entry at the front
    const std::u16string longKey(259, u'k');
    EXPECT_EQ(AddToPortList(u"tcp:a", longKey), longKey);
}

TEST(ViewSettingsFile, PortsAreListedAndKeepTheirRestoreFile) {
    test::TempDir dir;
    const std::u16string file = dir.File(u"QNUSTGSAV_RST.INI");

    // First port: becomes the whole list; a stale name of its section is dropped.
    Write(file, u"BackupRestoretcp:10.0.0.5", u"RestoreFileName", u"C:\\old.BAK");
    auto first = SetUpSettingsFile(dir.Path(), u"tcp:10.0.0.5");
    EXPECT_EQ(first.path, file);
    EXPECT_EQ(first.section, u"BackupRestoretcp:10.0.0.5");
    EXPECT_EQ(first.restoreFileName, u"");
    EXPECT_EQ(Read(file, u"PortList", u"Port"), u"tcp:10.0.0.5");
    EXPECT_EQ(Read(file, u"BackupRestoretcp:10.0.0.5", u"RestoreFileName"), u"<none>");

    WriteRestoreFileName(first, u"C:\\Backups\\T30.BAK");

    // Second port, a local printer: appended after a comma.
    auto second = SetUpSettingsFile(dir.Path(), u"QN-T30");
    EXPECT_EQ(second.section, u"BackupRestorepipe://QN/QN-T30");
    EXPECT_EQ(Read(file, u"PortList", u"Port"), u"tcp:10.0.0.5,pipe://QN/QN-T30");
    EXPECT_EQ(second.restoreFileName, u"");

    // A known port: list and restore file untouched, and the name comes back.
    auto again = SetUpSettingsFile(dir.Path(), u"tcp:10.0.0.5");
    EXPECT_EQ(again.restoreFileName, u"C:\\Backups\\T30.BAK");
    EXPECT_EQ(Read(file, u"PortList", u"Port"), u"tcp:10.0.0.5,pipe://QN/QN-T30");
}

TEST(ViewSettingsFile, LongValuesNeverOverrunTheBuffers) {
    test::TempDir dir;
    const std::u16string file = dir.File(u"QNUSTGSAV_RST.INI");
    // A list and a restore file name longer than what is read back.
    Write(file, u"PortList", u"Port", std::u16string(600, u'p').c_str());
    Write(file, u"BackupRestorepipe://QN/" + std::u16string(300, u'n'), u"RestoreFileName", u"x");
    auto state = SetUpSettingsFile(dir.Path(), std::u16string(300, u'n'));
    EXPECT_EQ(state.section.size(), std::u16string(u"BackupRestore").size() + 259);
    EXPECT_LE(Read(file, u"PortList", u"Port").size(), 259u);

    Write(file, state.section, u"RestoreFileName", std::u16string(400, u'f').c_str());
    auto again = SetUpSettingsFile(dir.Path(), std::u16string(300, u'n'));
    EXPECT_LE(again.restoreFileName.size(), 255u);
}

// A remembered restore file longer than what is read back is forgotten, not
// cut: the cut path would be shown and refused as another file.
TEST(ViewSettingsFile, ARememberedRestoreFileComesBackWholeOrNotAtAll) {
    test::TempDir dir;
    const SettingsFileState state = SetUpSettingsFile(dir.Path(), u"tcp:10.0.0.5");
    for (std::size_t length : {255u, 256u, 300u}) {
        const std::u16string name = u"C:\\" + std::u16string(length - 9, u'd') + u"\\a.BAK";
        WriteRestoreFileName(state, name);
        const SettingsFileState again = SetUpSettingsFile(dir.Path(), u"tcp:10.0.0.5");
        EXPECT_EQ(again.restoreFileName, length <= 255 ? name : u"") << length;
    }
}

}  // namespace
}  // namespace qnu::ui
