// Every text this module asks the language resource files for: the section
// prefixes of its text owners, the identifiers each owner looks up, and the
// built-in English texts that stand in where a file lacks a message. The UI
// code names its texts through these constants; RequiredTexts() lists them
// all, and the tests check the shipped English file (resources/lang/0409.DAT)
// against it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "lang/lang_res_mgr.h"

namespace qnu::lang::texts {

// --- Section prefixes of the text owners ------------------------------------
inline constexpr std::u16string_view kPrefixController = u"PLUGIN_COMMON";
inline constexpr std::u16string_view kPrefixUtility =
    u"QN_UTILITY_APP";  // the common form view's host-wide texts
inline constexpr std::u16string_view kPrefixModule =
    u"QNUSTGSAV_RST_DLL";  // the view, its commands, dialog 11003
inline constexpr std::u16string_view kPrefixAuthentication = u"QNNETWORK_AUTHENTICATION_DLG";  // dialog 8000
inline constexpr std::u16string_view kPrefixLogoSelect = u"BACKUP_LOGOSELECT_DLG";             // dialog 11001

// --- View controller: PLUGIN_COMMON_MSG --------------------------------------
// First message of the block asked (Yes/No) when a screen cannot be left.
inline constexpr std::int32_t kMsgLeaveScreenBlock = 100;

// --- Common form view: QN_UTILITY_APP_MSG ------------------------------------
inline constexpr std::int32_t kMsgCommunicationError = 5;

// --- Module: QNUSTGSAV_RST_DLL_MSG -------------------------------------------
inline constexpr std::int32_t kMsgBackupConfirm = 0;
inline constexpr std::int32_t kMsgBackupFailed = 2;
inline constexpr std::int32_t kMsgBackupCompleted = 3;
inline constexpr std::int32_t kMsgFileNotSupported = 4;
inline constexpr std::int32_t kMsgRestoreConfirm = 5;
inline constexpr std::int32_t kMsgRestoreFailed = 6;
inline constexpr std::int32_t kMsgRestoreCompleted = 7;
inline constexpr std::int32_t kMsgPrinterNotBack = 9;  // format: utility name, utility name
inline constexpr std::int32_t kMsgPasswordFailed = 12;
inline constexpr std::int32_t kMsgNoStoredLogo = 13;          // the host has no logo data to give
inline constexpr std::int32_t kMsgRestoreCompletedNote = 14;  // after message 7 and a blank line
inline constexpr std::int32_t kMsgRestoreFailedNote = 15;     // after message 6 and a blank line
inline constexpr std::int32_t kMsgNetworkNote = 16;           // format: utility name
inline constexpr std::int32_t kMsgAutoCertUpdateBlock = 102;  // block; format: host name, host name
inline constexpr std::int32_t kMsgNotConfirmed1 = 200;        // 200 to 202, joined by "\n"
inline constexpr std::int32_t kMsgNotConfirmed2 = 201;
inline constexpr std::int32_t kMsgNotConfirmed3 = 202;
// Why a file is not taken for a restore, after message 4 and a blank line; in
// the order the checks run.
inline constexpr std::int32_t kMsgRefusedNoFile = 300;
inline constexpr std::int32_t kMsgRefusedName = 301;
inline constexpr std::int32_t kMsgRefusedCannotRead = 302;
inline constexpr std::int32_t kMsgRefusedNotBackup = 303;
inline constexpr std::int32_t kMsgRefusedCutShort = 304;
inline constexpr std::int32_t kMsgRefusedDamaged = 305;
inline constexpr std::int32_t kMsgRefusedOtherModel = 306;  // format: file model, printer model
// The module pass phrase is missing or malformed; alone, before any password dialog.
inline constexpr std::int32_t kMsgNotSetUp = 310;  // format: the file the module reads
// The backup target's folder takes no new file; after message 2 and a blank line.
inline constexpr std::int32_t kMsgTargetNotWritable = 320;  // format: the target path
// Why a restore failed, after message 15 and a blank line: how a part failed
// (format: the part's name), then how many parts the printer took (format:
// taken, total).
inline constexpr std::int32_t kMsgPartRefused = 330;
inline constexpr std::int32_t kMsgPartNoAnswer = 331;
inline constexpr std::int32_t kMsgPartConnectionLost = 332;
inline constexpr std::int32_t kMsgPartBusy = 333;
inline constexpr std::int32_t kMsgPartsTaken = 334;
// The names of the parts of a backup file, as the messages 330 to 333 use them.
inline constexpr std::int32_t kMsgPartPrinterSettings = 340;
inline constexpr std::int32_t kMsgPartNetworkSettings = 341;
inline constexpr std::int32_t kMsgPartLogo = 342;
inline constexpr std::int32_t kMsgPartCertificates = 343;
inline constexpr std::int32_t kMsgPartWebContents = 344;

// --- Module: QNUSTGSAV_RST_DLL_CAP (dialog templates 9 and 11003) --------------
inline constexpr std::int32_t kCaptionsView[] = {
    11010, 11017, 11002, 11004, 11027, 11028, 11030, 5004, 11025, 11026, 11011, 11013, 11006, 11014, 11009,
};
inline constexpr std::int32_t kCaptionsNewPassword[] = {11031, 1103, 1, 2};

// --- Module: QNUSTGSAV_RST_DLL_CMB -----------------------------------------
inline constexpr std::int32_t kComboLogoMode = 11024;     // item data: a logo mode below
inline constexpr std::int32_t kComboCertificate = 11029;  // item data: the certificate number
// Logo modes. Item 0 of 11024 is selected for printers whose "Logo/BitimageMode"
// begins with "1", item 1 for the others; so the files list kLogoModeUserFile
// first and kLogoModeFromHost second.
inline constexpr std::int32_t kLogoModeUserFile = 0;  // the user picks a logo file (dialog 11001)
inline constexpr std::int32_t kLogoModeFromHost = 1;  // the host hands over its stored logos
inline constexpr std::int32_t kLogoModeNone = 2;      // no logos (not an item: stored logos unchecked)

// --- Administrator password dialog 8000 ---------------------------------------
inline constexpr std::int32_t kCaptionsAuthentication[] = {8001, 1, 2};
inline constexpr std::int32_t kStrAuthenticationTitle = 1;

// --- Logo selection dialog 11001 ----------------------------------------------
inline constexpr std::int32_t kCaptionsLogoSelect[] = {11000, 11021, 1, 2};
inline constexpr std::int32_t kStrLogoSelectTitle = 0;
inline constexpr std::int32_t kMsgLogoNotSupported = 4;

// --- Built-in English texts ---------------------------------------------------
inline constexpr std::u16string_view kTextBackupConfirm =
    u"This will backup your printer settings. Continue?";
inline constexpr std::u16string_view kTextBackupFailed = u"Backup failed.";
inline constexpr std::u16string_view kTextBackupCompleted = u"Backup completed successfully.";
inline constexpr std::u16string_view kTextFileNotSupported = u"This file is not supported.";
inline constexpr std::u16string_view kTextRestoreConfirm =
    u"This will restore your printer settings. Continue?";
inline constexpr std::u16string_view kTextRestoreFailed = u"Restore failed.";
inline constexpr std::u16string_view kTextRestoreCompleted = u"Restore completed successfully.";
inline constexpr std::u16string_view kTextPasswordFailed = u"Password failed.";
// In place of messages 200 to 202 when the file lacks all three.
inline constexpr std::u16string_view kTextNotConfirmed = u"Does not confirm the completion of the settings.";
inline constexpr std::u16string_view kTextRefusedNoFile = u"No backup file is chosen. Choose one with the Browse... button.";
inline constexpr std::u16string_view kTextRefusedName =
    u"The restore takes only files whose name ends in \".BAK\".";
inline constexpr std::u16string_view kTextRefusedCannotRead = u"The file does not exist or cannot be read.";
inline constexpr std::u16string_view kTextRefusedNotBackup =
    u"This is not a backup file: it has no header of a format version the module reads.";
inline constexpr std::u16string_view kTextRefusedCutShort =
    u"The file is cut short: it ends before the data it describes.";
inline constexpr std::u16string_view kTextRefusedDamaged =
    u"The file is damaged: its contents do not match their check value.";
inline constexpr std::u16string_view kTextRefusedOtherModel = u"This backup is of a %s; this printer is a %s.";
inline constexpr std::u16string_view kTextNotSetUp =
    u"The module is not set up: its pass phrase is missing or malformed. It is read from the first line "
    u"of %s (the file named by the environment variable QNU_PASS_PHRASE_FILE, else QNUBackupRestore.key "
    u"beside the module), which must be 44 characters of the Base64 alphabet. Ask the administrator of "
    u"this installation.";
inline constexpr std::u16string_view kTextTargetNotWritable =
    u"%s cannot be written: its folder does not take a new file. Choose another folder.";
inline constexpr std::u16string_view kTextPartRefused = u"The printer refused the %s.";
inline constexpr std::u16string_view kTextPartNoAnswer = u"The printer did not answer within the wait for the %s.";
inline constexpr std::u16string_view kTextPartConnectionLost =
    u"The connection to the printer was lost while sending the %s.";
inline constexpr std::u16string_view kTextPartBusy = u"The printer was still busy at the end of the wait for the %s.";
inline constexpr std::u16string_view kTextPartsTaken =
    u"Parts of the file the printer has taken (they stay applied): %s of %s.";
inline constexpr std::u16string_view kTextPartPrinterSettings = u"printer settings";
inline constexpr std::u16string_view kTextPartNetworkSettings = u"network settings";
inline constexpr std::u16string_view kTextPartLogo = u"logo";
inline constexpr std::u16string_view kTextPartCertificates = u"certificates";
inline constexpr std::u16string_view kTextPartWebContents = u"web contents";
inline constexpr std::u16string_view kTextCommunicationError = u"Communication error.";
inline constexpr std::u16string_view kTextSelectLogoFile = u"Select Logo File";
// The language policy's two notices; never taken from a file.
inline constexpr std::u16string_view kTextNoLanguageFile =
    u"Could not find the required files.\nClosing application.";
inline constexpr std::u16string_view kTextEnglishOnly =
    u"Could not find the required files.\nDisplaying the screen in English.";

// --- The whole list -----------------------------------------------------------
struct RequiredText {
    std::u16string_view prefix;  // the owner's section prefix
    LangTable table;
    std::int32_t id;
    std::u16string_view builtIn;  // shown when the file lacks the text; empty when there is none
    int formatArguments;          // "%s" the text takes (for a block: the whole block)
    bool block;                   // read with GetMessageBlock from `id` on
};

inline constexpr RequiredText kRequiredTexts[] = {
    {kPrefixController, LangTable::Message, kMsgLeaveScreenBlock, {}, 0, true},
    {kPrefixUtility, LangTable::Message, kMsgCommunicationError, kTextCommunicationError, 0, false},

    {kPrefixModule, LangTable::Message, kMsgBackupConfirm, kTextBackupConfirm, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupFailed, kTextBackupFailed, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupCompleted, kTextBackupCompleted, 0, false},
    {kPrefixModule, LangTable::Message, kMsgFileNotSupported, kTextFileNotSupported, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRestoreConfirm, kTextRestoreConfirm, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRestoreFailed, kTextRestoreFailed, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRestoreCompleted, kTextRestoreCompleted, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPrinterNotBack, {}, 2, false},
    {kPrefixModule, LangTable::Message, kMsgPasswordFailed, kTextPasswordFailed, 0, false},
    {kPrefixModule, LangTable::Message, kMsgNoStoredLogo, {}, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRestoreCompletedNote, {}, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRestoreFailedNote, {}, 0, false},
    {kPrefixModule, LangTable::Message, kMsgNetworkNote, {}, 1, false},
    {kPrefixModule, LangTable::Message, kMsgAutoCertUpdateBlock, {}, 2, true},
    {kPrefixModule, LangTable::Message, kMsgNotConfirmed1, {}, 0, false},
    {kPrefixModule, LangTable::Message, kMsgNotConfirmed2, {}, 0, false},
    {kPrefixModule, LangTable::Message, kMsgNotConfirmed3, {}, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedNoFile, kTextRefusedNoFile, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedName, kTextRefusedName, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedCannotRead, kTextRefusedCannotRead, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedNotBackup, kTextRefusedNotBackup, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedCutShort, kTextRefusedCutShort, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedDamaged, kTextRefusedDamaged, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedOtherModel, kTextRefusedOtherModel, 2, false},
    {kPrefixModule, LangTable::Message, kMsgNotSetUp, kTextNotSetUp, 1, false},
    {kPrefixModule, LangTable::Message, kMsgTargetNotWritable, kTextTargetNotWritable, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartRefused, kTextPartRefused, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartNoAnswer, kTextPartNoAnswer, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartConnectionLost, kTextPartConnectionLost, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartBusy, kTextPartBusy, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartsTaken, kTextPartsTaken, 2, false},
    {kPrefixModule, LangTable::Message, kMsgPartPrinterSettings, kTextPartPrinterSettings, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPartNetworkSettings, kTextPartNetworkSettings, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPartLogo, kTextPartLogo, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPartCertificates, kTextPartCertificates, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPartWebContents, kTextPartWebContents, 0, false},
    {kPrefixModule, LangTable::ComboItem, kComboLogoMode, {}, 0, false},
    {kPrefixModule, LangTable::ComboItem, kComboCertificate, {}, 0, false},

    {kPrefixAuthentication, LangTable::String, kStrAuthenticationTitle, {}, 0, false},
    {kPrefixLogoSelect, LangTable::String, kStrLogoSelectTitle, kTextSelectLogoFile, 0, false},
    {kPrefixLogoSelect, LangTable::Message, kMsgLogoNotSupported, kTextFileNotSupported, 0, false},
};

// The controls of each dialog template whose caption the owner's file gives.
struct RequiredCaptions {
    std::u16string_view prefix;
    std::span<const std::int32_t> ids;
};
inline constexpr RequiredCaptions kRequiredCaptions[] = {
    {kPrefixModule, kCaptionsView},
    {kPrefixModule, kCaptionsNewPassword},
    {kPrefixAuthentication, kCaptionsAuthentication},
    {kPrefixLogoSelect, kCaptionsLogoSelect},
};

inline std::span<const RequiredText> RequiredTexts() {
    return kRequiredTexts;
}

}  // namespace qnu::lang::texts
