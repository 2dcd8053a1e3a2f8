// The paragraph of the check after a restart, in the built-in English: the
// differences the other way round from the preview ("in the file → on the
// printer now"), eight of them and "and N more", a secret only as "changed",
// a setting the printer lacks as "(not set)", and each reason for no check.
#include "ui/portable/read_back_texts.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace qnu::ui {
namespace {

using procedures::NotCheckedWhy;
using procedures::PartCheck;
using procedures::ReadBackOutcome;
using procedures::ReadBackState;

std::string Paragraph(const ReadBackOutcome& o) {
    return WideToUtf8(ReadBackParagraph(lang::CLangResMgr(), o));
}

device::SettingChange Change(std::string path, picojson::value now, picojson::value file) {
    device::SettingChange c;
    c.path = std::move(path);
    c.isNew = now.is<picojson::null>();
    c.now = std::move(now);
    c.file = std::move(file);
    c.secret = device::IsSecretPath(c.path);
    return c;
}

TEST(ReadBackParagraph, DifferencesFromTheFileToThePrinterSecretsHidden) {
    ReadBackOutcome o;
    o.state = ReadBackState::Differs;
    o.settingsCompared = 12;
    o.deviceSettings = PartCheck::Same;
    o.logos = PartCheck::NotCompared;
    o.differences.push_back(
        Change("Setting/Net/AdminPwd", picojson::value("on-printer"), picojson::value("in-file")));
    o.differences.push_back(Change("Setting/Net/Gone", picojson::value(), picojson::value("kept")));
    for (int i = 1; i <= 7; ++i)
        o.differences.push_back(Change("Setting/P/V" + std::to_string(i), picojson::value(double(i)),
                                       picojson::value(double(i + 10))));
    const std::string text = Paragraph(o);
    EXPECT_EQ(text,
              "Checked after the restart: 9 settings differ from the file:\n"
              "  Setting/Net/AdminPwd: changed\n"
              "  Setting/Net/Gone: kept \u2192 (not set)\n"
              "  Setting/P/V1: 11 \u2192 1\n  Setting/P/V2: 12 \u2192 2\n  Setting/P/V3: 13 \u2192 3\n"
              "  Setting/P/V4: 14 \u2192 4\n  Setting/P/V5: 15 \u2192 5\n  Setting/P/V6: 16 \u2192 6\n"
              "  and 1 more\n"
              "Network settings: 12 compared.\n"
              "Printer's own settings: the same bytes.\n"
              "Stored logos: not compared (the host gives no stored logos of the printer).");
    EXPECT_EQ(text.find("on-printer"), std::string::npos);
    EXPECT_EQ(text.find("in-file"), std::string::npos);

    // Only bytes or logos differ: nothing to list, but not "holds".
    ReadBackOutcome bytes;
    bytes.state = ReadBackState::Differs;
    bytes.deviceSettings = PartCheck::Differs;
    bytes.logos = PartCheck::Differs;
    EXPECT_EQ(
        Paragraph(bytes),
        "Checked after the restart: the printer does not hold all of the file's settings.\n"
        "Printer's own settings: not the same bytes as in the file (they cannot be listed one by one).\n"
        "Stored logos: not the same as in the file.");
}

// After a put-back the printer is compared with the safety snapshot, and
// every line that names what it was compared with says so, right after a
// failure that says the file was not restored.
TEST(ReadBackParagraph, AfterAPutBackItNamesTheSnapshotNotTheFile) {
    ReadBackOutcome holds;
    holds.state = ReadBackState::Holds;
    ReadBackOutcome one;
    one.state = ReadBackState::Differs;
    one.differences.push_back(Change("Setting/P/V", picojson::value(1.0), picojson::value(2.0)));
    ReadBackOutcome two = one;
    two.differences.push_back(Change("Setting/P/W", picojson::value(3.0), picojson::value(4.0)));
    ReadBackOutcome parts;
    parts.state = ReadBackState::Differs;
    parts.deviceSettings = PartCheck::Differs;
    parts.logos = PartCheck::Differs;
    parts.others = PartCheck::Differs;
    struct Case {
        const ReadBackOutcome& outcome;
        const char* text;
    } cases[] = {
        {holds, "Checked after the restart: the printer holds the settings of the safety snapshot."},
        {one, "Checked after the restart: 1 setting differs from the safety snapshot:\n  Setting/P/V: 2 \u2192 1"},
        {two,
         "Checked after the restart: 2 settings differ from the safety snapshot:\n  Setting/P/V: 2 \u2192 1\n"
         "  Setting/P/W: 4 \u2192 3"},
        {parts,
         "Checked after the restart: the printer does not hold all of the settings of the safety snapshot.\n"
         "Printer's own settings: not the same bytes as in the safety snapshot (they cannot be listed one by "
         "one).\n"
         "Stored logos: not the same as in the safety snapshot.\n"
         "Certificates, web contents and the other modules' data: not the same as in the safety snapshot."},
    };
    for (const Case& c : cases) {
        const std::string text = WideToUtf8(ReadBackParagraph(lang::CLangResMgr(), c.outcome, ReadBackAgainst::Snapshot));
        EXPECT_EQ(text, c.text);
        EXPECT_EQ(text.find("file"), std::string::npos) << text;
    }
}

// A document the same before and after the restore: the differences stand,
// with both things that give it, never a pass or "not checked".
TEST(ReadBackParagraph, AnUnchangedDocumentNamesBothCauses) {
    ReadBackOutcome o;
    o.state = ReadBackState::Differs;
    o.documentUnchanged = true;
    o.settingsCompared = 2;
    o.differences.push_back(Change("Setting/NwDevInfo/IpAddress", picojson::value("10.1.2.3"),
                                   picojson::value("192.168.10.20")));
    EXPECT_EQ(Paragraph(o),
              "Checked after the restart: 1 setting differs from the file:\n"
              "  Setting/NwDevInfo/IpAddress: 192.168.10.20 \u2192 10.1.2.3\n"
              "Either the printer kept these settings, or the utility has not read the printer again since its "
              "restart.\n"
              "Network settings: 2 compared.");
}

TEST(ReadBackParagraph, NotCheckedSaysWhy) {
    struct Case {
        NotCheckedWhy why;
        const char* text;
    } cases[] = {
        {NotCheckedWhy::TurnedOff, "Not checked: the check is turned off."},
        {NotCheckedWhy::PrinterNotAnswering, "Not checked: the printer did not answer after the restart."},
        {NotCheckedWhy::HostNotRefreshed, "Not checked: the host's data was not refreshed."},
        {NotCheckedWhy::FileUnreadable, "Not checked: the file could not be read again."},
    };
    for (const Case& c : cases) {
        ReadBackOutcome o;
        o.why = c.why;
        o.settingsCompared = 3;  // whatever was found before, nothing of it is claimed
        EXPECT_EQ(Paragraph(o), c.text);
    }
}

}  // namespace
}  // namespace qnu::ui
