/*
 * Tests how the manager picks, keeps and replaces its two file objects, one for each format
 * version, and how it tells logo files apart by their first bytes. The tests write images to a
 * temporary folder and open them by path, then compare the returned pointer with V1() and V2() to
 * see which object took the file. Opening reuses an object already there, while Create puts a
 * fresh one in its place. The last test drives the exported create and release functions without
 * the fixture.
 */
#include <gtest/gtest.h>

#include "bak_fixture.h"
#include "bakfile/bak_file_manager.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace qnu {
namespace {

using test::Bytes;

// GoogleTest builds a new fixture for each test, so no file or slot carries over. m_dir is
// declared first and therefore outlives m_manager.
class BakFileManagerTest : public testing::Test {
protected:
    // EXPECT_TRUE is needed here, since the ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    std::u16string Write(std::u16string_view name, const std::string& bytes) {
        const std::u16string path = m_dir.File(name);
        EXPECT_TRUE(platform::WriteWholeFile(path, bytes));
        return path;
    }
    std::u16string Write(std::u16string_view name, const Bytes& image) {
        return Write(name, test::ToString(image));
    }
    test::TempDir m_dir;
    CBakFileManager m_manager;
};

// Both slots start empty. That V2() is set after a version-1 file was opened shows that version 2
// was tried first.
TEST_F(BakFileManagerTest, OpenTriesVersionTwoThenVersionOne) {
    const std::u16string v1 = Write(u"v1.bak", test::MakeV1({}));
    IBakFile* file = m_manager.Open(v1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file, m_manager.V1());
    ASSERT_NE(m_manager.V2(), nullptr);  // kept after refusing the file
    ByteString out;
    ASSERT_EQ(file->ReadContent(bak::kTypeLogo, 0, out), bak::kOk);
    EXPECT_EQ(out.view(), "LOGO-DATA");

    IBakFile* v2 = m_manager.Open(Write(u"v2.bak", test::GoldenV2()));
    EXPECT_EQ(v2, m_manager.V2());
}

TEST_F(BakFileManagerTest, AFileBothVersionsRefuseGivesNoneAndTheSlotsAreReused) {
    Bytes damaged = test::GoldenV2();
    // One flipped bit in the last byte is enough for a refusal. The other copy is whole except for
    // byte 2, set to 3.
    damaged.back() ^= 1;
    Bytes version3 = test::GoldenV2();
    version3[2] = 3;
    for (const auto& [name, bytes] : {std::pair{u"damaged.bak", damaged}, std::pair{u"v3.bak", version3}}) {
        EXPECT_EQ(m_manager.Open(Write(name, bytes)), nullptr);
    }
    EXPECT_EQ(m_manager.Open(std::u16string_view()), nullptr);
    EXPECT_EQ(m_manager.Open(m_dir.File(u"missing.bak")), nullptr);
    // Taken after four failed opens. The good files below must come back at these same addresses,
    // which shows that a refusal neither discards an object nor spoils it for the next file.
    CBakFileV1* v1 = m_manager.V1();
    CBakFileV2* v2 = m_manager.V2();
    ASSERT_NE(v1, nullptr);
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(m_manager.Open(Write(u"good.bak", test::GoldenV2())), v2);
    EXPECT_EQ(m_manager.Open(Write(u"good1.bak", test::MakeV1({}))), v1);
    EXPECT_EQ(m_manager.V2(), v2);
}

TEST_F(BakFileManagerTest, CreateReplacesTheSlotOfItsVersion) {
    IBakFile* first = m_manager.Create(255);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->SetHeaderField(bak::kFieldModel, 0, ByteString(std::string_view("first"))), bak::kOk);
    // This call replaces the object behind first, so first must not be used from here on.
    IBakFile* second = m_manager.Create(255);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second, m_manager.V2());
    ByteString model;
    ASSERT_EQ(second->GetProperty(bak::kFieldModel, 0, model), bak::kOk);
    // Checked by content, because a new object may get the address of the old one. An unset model
    // field reads successfully as 30 NUL characters, not as an empty text.
    EXPECT_EQ(model.view(), std::string_view(std::string(30, '\0')));  // a new, empty object
    EXPECT_NE(second->GetContents(), nullptr);

    // Both 255 and 2 lead to the version-2 slot. Version 1 has its own, and its object has no
    // contents list to give.
    IBakFile* created = m_manager.Create(2);
    EXPECT_EQ(created, m_manager.V2());
    IBakFile* v1 = m_manager.Create(1);
    EXPECT_EQ(v1, m_manager.V1());
    EXPECT_EQ(v1->GetContents(), nullptr);
    CBakFileV2* v2 = m_manager.V2();
    // A refused version number must leave both slots as they were.
    for (int version : {0, 3, 254}) EXPECT_EQ(m_manager.Create(static_cast<std::uint8_t>(version)), nullptr);
    EXPECT_EQ(m_manager.V2(), v2);
    EXPECT_EQ(m_manager.V1(), v1);
}

TEST_F(BakFileManagerTest, SaveThenOpenThroughTheManager) {
    IBakFile* file = m_manager.Create(255);
    ASSERT_NE(file, nullptr);
    auto* v2 = m_manager.V2();
    // The escape \x4C ends at the "l", which is no hex digit, so the block holds three bytes and
    // then "logo".
    ASSERT_TRUE(v2->AddBlock(1, 1, ByteString(std::string_view("\x1D\x28\x4Clogo"))));
    ASSERT_TRUE(v2->AddBlock(4, 2, ByteString(std::string_view("json"))));
    // The image is completed after the last block and before Save.
    ASSERT_TRUE(v2->CompleteImage("QN-T20VII", "1.0", "ANK"));
    const std::u16string path = m_dir.File(u"round.bak");
    const std::u16string_view view(path);
    ASSERT_EQ(file->Save(WideTextRef{path.c_str()}), bak::kOk);

    IBakFile* opened = m_manager.Open(WideTextRef{path.c_str()});
    ASSERT_EQ(opened, m_manager.V2());  // a saved file is a version-2 file
    ByteString out;
    // This shows only that the block added as type 4, sub-id 2 is present. ReadContent then fills
    // out again, and that text is the one compared.
    ASSERT_EQ(opened->GetProperty(bak::kTypePrinterSettings, 2, out), bak::kOk);
    ASSERT_EQ(opened->ReadContent(bak::kKindPrinterSettings, 2, out), bak::kOk);
    EXPECT_EQ(out.view(), "json");
    EXPECT_FALSE(view.empty());

    // A version-1 file (built here: nothing writes them) goes to the version-1 object.
    IBakFile* old = m_manager.Open(WideTextRef{Write(u"old.bak", test::MakeV1({})).c_str()});
    ASSERT_EQ(old, m_manager.V1());
    ASSERT_EQ(old->ReadContent(bak::kTypePrinterSettings, 0, out), bak::kOk);
    EXPECT_EQ(out.view(), "SETTINGS");
}

TEST_F(BakFileManagerTest, GetLogoFileKindReadsTheFirstBytes) {
    // The lengths given to std::string keep NUL bytes that would otherwise end the text. The
    // literal before "abc" is split because a, b and c are hex digits and would be read as part of
    // the escape. "TwoBytes" has the right start but is one byte short.
    struct Case {
        const char* name;
        std::string bytes;
        bool result;
        std::uint8_t kind;
    } const cases[] = {
        {"NvGraphics28", std::string("\x1D\x28\x4C\x00\x01", 5), true, kLogoNvGraphics},
        {"NvGraphics38",
         "\x1D\x38\x4C"
         "abc",
         true, kLogoNvGraphics},
        {"NvBitImage", std::string("\x1C\x71\x00", 3), true, kLogoNvBitImage},
        {"TwoBytes", "\x1C\x71", false, kLogoNotALogo},
        {"Empty", "", false, kLogoNotALogo},
        {"Text", "hello", false, kLogoNotALogo},
        {"AlmostGraphics", "\x1D\x28\x4D", false, kLogoNotALogo},
    };
    for (const Case& c : cases) {
        // 99 is none of the expected kinds, so the check proves that a readable file sets kind
        // even when the result is false.
        std::uint8_t kind = 99;
        EXPECT_EQ(m_manager.GetLogoFileKind(Write(u"logo.zkf", c.bytes), kind), c.result) << c.name;
        EXPECT_EQ(kind, c.kind) << c.name;
    }
    std::uint8_t kind = 99;
    EXPECT_FALSE(m_manager.GetLogoFileKind(m_dir.File(u"missing.zkf"), kind));
    EXPECT_FALSE(m_manager.GetLogoFileKind(WideTextRef{nullptr}, kind));
    EXPECT_EQ(kind, 99);  // untouched when the file cannot be opened
}

TEST(BakFileManagerExports, CreateAndReleaseAManager) {
    // A null argument is refused, but a valid pointer to a null manager is accepted, so releasing
    // when nothing was created succeeds.
    EXPECT_FALSE(CreateBakFileManager(nullptr));
    EXPECT_FALSE(ReleaseBakFileManager(nullptr));
    IBakFileManager* manager = nullptr;
    EXPECT_TRUE(ReleaseBakFileManager(&manager));
    EXPECT_EQ(manager, nullptr);
    ASSERT_TRUE(CreateBakFileManager(&manager));
    ASSERT_NE(manager, nullptr);
    // Both slots are filled so that the release has two file objects to deal with.
    ASSERT_NE(manager->Create(255), nullptr);
    ASSERT_NE(manager->Create(1), nullptr);
    EXPECT_TRUE(ReleaseBakFileManager(&manager));  // the two file objects go with it
    EXPECT_EQ(manager, nullptr);
}

}  // namespace
}  // namespace qnu
