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
// LoadSections puts an underscore and the section kind behind a prefix, so this owner's messages
// come from QN_UTILITY_APP_MSG. A misspelt prefix is not noticed as an error: a missing section
// counts as success and only leaves its table empty.
inline constexpr std::u16string_view kPrefixUtility =
    u"QN_UTILITY_APP";  // the common form view's host-wide texts
// LoadSections compares its argument with this value and reads kOwnMessageSection for it alone. A
// manager filled only with another prefix has an empty own-message table, so identifiers from 300
// on are not found there.
inline constexpr std::u16string_view kPrefixModule =
    u"QNUSTGSAV_RST_DLL";  // the view, its commands, dialog 11003
// The password dialog uses small caption identifiers, 1 and 2, that the module's captions use too.
// They stay apart as long as each owner fills a manager of its own; loading both prefixes into one
// would let the later section replace the earlier captions.
inline constexpr std::u16string_view kPrefixAuthentication = u"QNNETWORK_AUTHENTICATION_DLG";  // dialog 8000
// Under this prefix string 0 is the dialog's title and message 4 its refusal of a file, whatever
// the same numbers mean to other owners. An identifier is therefore complete only together with
// its prefix and its table.
inline constexpr std::u16string_view kPrefixLogoSelect = u"BACKUP_LOGOSELECT_DLG";             // dialog 11001

// --- The module's own texts ---------------------------------------------------
// The module's message ids from kFirstOwnMessage on name texts of this module's
// own (why a file is refused, the preview, the snapshot, the put-back, ...),
// not texts of the installation. The installation's files own every id of
// QNUSTGSAV_RST_DLL_MSG, so these are read from a section that no
// installation's file has; where a file lacks it, the built-in English stands.
// MessageText routes such an id there; the constants below keep their numbers.
inline constexpr std::u16string_view kOwnMessageSection = u"QNUBACKUPRESTORE_OWN_MSG";
// The installation's messages named below end at 202, and no constant here uses 203 to 299.
// Lowering the limit to 202 or less would look for installation messages in the section that holds
// the module's own texts.
inline constexpr std::int32_t kFirstOwnMessage = 300;
// The number alone decides, so the answer has a meaning only for messages of kPrefixModule: 202
// gives false, 300 and 582 give true. There is no upper limit, so a new own message needs no
// change here.
inline constexpr bool IsOwnMessage(std::int32_t id) noexcept {
    return id >= kFirstOwnMessage;
}
// The table a module message is read from.
inline constexpr LangTable MessageTableOf(std::int32_t id) noexcept {
    // kRequiredTexts gives LangTable::Message for identifiers on both sides of the limit, so a
    // lookup driven by that list has to pass the identifier through here: 202 gives Message, 300
    // gives OwnMessage.
    return IsOwnMessage(id) ? LangTable::OwnMessage : LangTable::Message;
}

// --- View controller: PLUGIN_COMMON_MSG --------------------------------------
// First message of the block asked (Yes/No) when a screen cannot be left.
inline constexpr std::int32_t kMsgLeaveScreenBlock = 100;

// --- Common form view: QN_UTILITY_APP_MSG ------------------------------------
inline constexpr std::int32_t kMsgCommunicationError = 5;

// --- Module: QNUSTGSAV_RST_DLL_MSG -------------------------------------------
inline constexpr std::int32_t kMsgBackupConfirm = 0;
// Opens a text of several paragraphs. The reason that follows is 320, one of 390 to 396, 400 or
// 401; the messages 397 to 399 and 402 and 403 are only pieces put into some of those.
inline constexpr std::int32_t kMsgBackupFailed = 2;
inline constexpr std::int32_t kMsgBackupCompleted = 3;
// The general refusal, with the exact reason from 300 to 306 behind it. The logo dialog has a
// message 4 as well, kMsgLogoNotSupported, which comes from that dialog's own section and shares
// the built-in text.
inline constexpr std::int32_t kMsgFileNotSupported = 4;
// The question grows by paragraphs: the preview from 350 on, the long pauses of 580 and the
// network note 16 belong to it. kMsgCommunicationError is also 5, but under another prefix and so
// in another section.
inline constexpr std::int32_t kMsgRestoreConfirm = 5;
// Note 15 follows this message and comes before the reason, which is either a part message from
// 330 to 333 with the count 334, or one of 335 and 336 without that count.
inline constexpr std::int32_t kMsgRestoreFailed = 6;
// Note 14 belongs behind it, and so does the paragraph about the check after the restart, whose
// messages begin at 530.
inline constexpr std::int32_t kMsgRestoreCompleted = 7;
// The utility's name goes in twice, so a translation has to keep both gaps. There is no built-in
// English for this message: where the file lacks it, GetText leaves the text empty.
inline constexpr std::int32_t kMsgPrinterNotBack = 9;  // format: utility name, utility name
inline constexpr std::int32_t kMsgPasswordFailed = 12;
// Has an empty builtIn in its row of kRequiredTexts, unlike the refusals from 300 on, so the
// language file is the only source of its wording.
inline constexpr std::int32_t kMsgNoStoredLogo = 13;          // the host has no logo data to give
// Neither this note nor 15 has a built-in text. Where the file lacks the note, the message in
// front of it still has its English, so the text shown is shorter but not empty.
inline constexpr std::int32_t kMsgRestoreCompletedNote = 14;  // after message 7 and a blank line
inline constexpr std::int32_t kMsgRestoreFailedNote = 15;     // after message 6 and a blank line
// Follows the preview paragraph in the restore question. It takes the utility's name once and has
// no built-in text.
inline constexpr std::int32_t kMsgNetworkNote = 16;           // format: utility name
// Read with GetMessageBlock, which takes 102, 103 and so on until an identifier is missing. A file
// must therefore leave a gap after the block's last line. The two arguments are counted over all
// lines together, not for each line.
inline constexpr std::int32_t kMsgAutoCertUpdateBlock = 102;  // block; format: host name, host name
// These three are listed as single texts, not as a block: GetMessageBlock would end each with CR
// LF, and a missing 200 would hide 201 and 202. Their rows have no built-in text, since
// kTextNotConfirmed replaces the three together.
inline constexpr std::int32_t kMsgNotConfirmed1 = 200;        // 200 to 202, joined by "\n"
inline constexpr std::int32_t kMsgNotConfirmed2 = 201;
inline constexpr std::int32_t kMsgNotConfirmed3 = 202;
// The module's own texts from here on (ids from kFirstOwnMessage, section
// kOwnMessageSection).
// Why a file is not taken for a restore, after message 4 and a blank line; in
// the order the checks run.
inline constexpr std::int32_t kMsgRefusedNoFile = 300;
// Each reason from here to 306 has its advice 260 higher: 301 goes with 561 and 306 with 566.
// Reason 300 has no such partner, as its built-in text already says what to do. A new reason needs
// a matching advice.
inline constexpr std::int32_t kMsgRefusedName = 301;
inline constexpr std::int32_t kMsgRefusedCannotRead = 302;
inline constexpr std::int32_t kMsgRefusedNotBackup = 303;
inline constexpr std::int32_t kMsgRefusedCutShort = 304;
inline constexpr std::int32_t kMsgRefusedDamaged = 305;
// The file's model fills the first gap and the printer's the second; the advice 566 then takes the
// printer's model alone.
inline constexpr std::int32_t kMsgRefusedOtherModel = 306;  // format: file model, printer model
// The module pass phrase is missing or malformed; alone, before any password dialog.
inline constexpr std::int32_t kMsgNotSetUp = 310;  // format: the file the module reads
// The backup target's folder takes no new file; after message 2 and a blank line.
inline constexpr std::int32_t kMsgTargetNotWritable = 320;  // format: the target path
// Why a restore failed, after message 15 and a blank line: how a part failed
// (format: the part's name), then how many parts the printer took (format:
// taken, total).
inline constexpr std::int32_t kMsgPartRefused = 330;
// Like 330, 332 and 333, this is a whole sentence with one gap for a part name from 340 to 344.
// The sentence brings the article, so the names start in lower case and have none.
inline constexpr std::int32_t kMsgPartNoAnswer = 331;
inline constexpr std::int32_t kMsgPartConnectionLost = 332;
inline constexpr std::int32_t kMsgPartBusy = 333;
// Both numbers go in as text, since the built-in form has %s in both places. Once a put-back was
// sent, 441 has to be used instead, because this message promises that the parts stay applied.
inline constexpr std::int32_t kMsgPartsTaken = 334;
// The names of the parts of a backup file, as the messages 330 to 333 use them.
inline constexpr std::int32_t kMsgPartPrinterSettings = 340;
// The part names also go into the list of 430, with commas between them, so a translation of a
// name has to read well both alone and as one of several.
inline constexpr std::int32_t kMsgPartNetworkSettings = 341;
inline constexpr std::int32_t kMsgPartLogo = 342;
inline constexpr std::int32_t kMsgPartCertificates = 343;
// Web contents have three separate short names, 344 here, 372 in the preview and 414 in a failed
// backup. A change to the wording of one does not reach the others.
inline constexpr std::int32_t kMsgPartWebContents = 344;
// The restore stopped at the file before anything was sent, after message 15
// and a blank line in place of 330 to 334: the file could not be read in
// full (also: it no longer opens), or a printer-settings block is larger than
// the module sends.
inline constexpr std::int32_t kMsgFileNotReadInFull = 335;
// Both 335 and 336 state that nothing was sent, so they fit only a stop before the first block. A
// failure after that point belongs to 330 to 334.
inline constexpr std::int32_t kMsgFileBlockTooLarge = 336;
// What a restore will change, a paragraph of the question (message 5) before
// the network note: one of 350 and 351 alone, or 352 and the lines below it.
inline constexpr std::int32_t kMsgPreviewUnavailable = 350;
// Stronger than 353: this one says that printer and file hold the same altogether, while 353
// speaks of the settings alone and leaves room for lines about logos, certificates or web
// contents.
inline constexpr std::int32_t kMsgPreviewNothing = 351;
inline constexpr std::int32_t kMsgPreviewHeading = 352;
inline constexpr std::int32_t kMsgPreviewNoSettings = 353;
// The count of changed settings chooses among three messages: 0 gives 353, 1 gives this one, which
// has no gap, and 7 gives 355 with the number filled in.
inline constexpr std::int32_t kMsgPreviewOneSetting = 354;
inline constexpr std::int32_t kMsgPreviewSettings = 355;  // format: the number of settings
// Each changed setting as "path: now → in the file"; for a setting the
// printer lacks and for a secret, these words.
inline constexpr std::int32_t kMsgPreviewNotSet = 356;
// Stands where the values would be, so the preview shows that a secret changes without showing the
// old or the new one. Filling in a value here would put the secret on the screen.
inline constexpr std::int32_t kMsgPreviewSecretChanged = 357;
// Ends a shortened list. The number is that of the settings left out, not of all that change: with
// 12 changed and 10 listed it is 2.
inline constexpr std::int32_t kMsgPreviewMore = 358;  // format: the number not listed
// A remark beside the list and not a refusal: the settings that cannot be read still go to the
// printer as they stand in the file.
inline constexpr std::int32_t kMsgPreviewUnreadable = 359;
// The printer's own settings have three outcomes: 360 when they are the same, 361 when they are
// replaced, 362 when the printer's current ones cannot be read. Keep 362 apart from 361, since it
// does not claim a difference.
inline constexpr std::int32_t kMsgPreviewOwnUnchanged = 360;
inline constexpr std::int32_t kMsgPreviewOwnReplaced = 361;
inline constexpr std::int32_t kMsgPreviewOwnUnknown = 362;
// The same three outcomes for the further settings, each 3 above its counterpart: 360 matches 363,
// 361 matches 364 and 362 matches 365.
inline constexpr std::int32_t kMsgPreviewFurtherUnchanged = 363;
inline constexpr std::int32_t kMsgPreviewFurtherReplaced = 364;
inline constexpr std::int32_t kMsgPreviewFurtherUnknown = 365;
// Tells more than that something differs: the user learns that the printer restarts and may take a
// new address. 367 is the opposite statement, so a preview can hold only one of the two.
inline constexpr std::int32_t kMsgPreviewNetworkChanges = 366;
inline constexpr std::int32_t kMsgPreviewNetworkUnchanged = 367;
// The gap takes a list that is already joined. With logos, two certificates and web contents the
// English line reads "Replaced: stored logos, 2 certificates, web contents." The full stop belongs
// to this text, so the entries have none.
inline constexpr std::int32_t kMsgPreviewReplaced = 368;  // format: the list of 369 to 372, ", " between
inline constexpr std::int32_t kMsgPreviewLogos = 369;
inline constexpr std::int32_t kMsgPreviewOneCertificate = 370;
// Takes the number as text, so 3 gives "3 certificates". For exactly one, 370 is the form to use;
// it has the number written in and takes no argument.
inline constexpr std::int32_t kMsgPreviewCertificates = 371;  // format: the number of certificates
inline constexpr std::int32_t kMsgPreviewWebContents = 372;
// The comparison of the file with the printer, in that paragraph: one line
// per kind of part (format: its name, 481 to 490), 474 for the printer's own
// settings that differ; the JSON settings' count (format: the name, the
// number changed, the number compared); values by their kind and size.
inline constexpr std::int32_t kMsgCompareSame = 470;
// In English, 470 to 475 each begin with the gap for the group's name and a colon, which is why
// the names 481 to 490 start with a capital, unlike the part names 340 to 344.
inline constexpr std::int32_t kMsgCompareReplaced = 471;
inline constexpr std::int32_t kMsgCompareNotCompared = 472;
// Differs from 472 and 475, where the part is sent without a comparison: here the part cannot be
// read in a way that makes the whole file unfit, and the text announces that the file will be
// refused.
inline constexpr std::int32_t kMsgCompareRefused = 473;
// These settings are compared only as a whole, so the user learns that they differ, but no count
// and no list can follow as with 479 and 480.
inline constexpr std::int32_t kMsgCompareOwnDiffers = 474;
inline constexpr std::int32_t kMsgCompareUnparsed = 475;
// Both 476 and 477 say that the comparison rests on what the host read earlier. This one ends in a
// colon and heads the lines below it; 477 is a complete result for the case that the earlier
// reading held the same.
inline constexpr std::int32_t kMsgCompareEarlier = 476;
inline constexpr std::int32_t kMsgCompareNothingEarlier = 477;
// Takes the group's name and the number of values compared. With 40 values compared, 0 changes
// lead here, 1 change to 479 and 3 changes to 480.
inline constexpr std::int32_t kMsgCompareSettingsSame = 478;
inline constexpr std::int32_t kMsgCompareOneSetting = 479;
// The one row of kRequiredTexts with three arguments: name, number changed, number compared. With
// 3 of 40 the English ends in "3 values will change (values compared: 40):". A translation that
// exchanges the last two gaps would exchange the numbers.
inline constexpr std::int32_t kMsgCompareSettings = 480;
inline constexpr std::int32_t kMsgGroupJsonSettings = 481;
// When this group differs, its line is 474 and not 471, because the text has to explain that the
// settings cannot be listed one by one.
inline constexpr std::int32_t kMsgGroupOwnSettings = 482;
inline constexpr std::int32_t kMsgGroupFurtherSettings = 483;
inline constexpr std::int32_t kMsgGroupPrinterData = 484;
inline constexpr std::int32_t kMsgGroupLogos = 485;
inline constexpr std::int32_t kMsgGroupCertificates = 486;
inline constexpr std::int32_t kMsgGroupWebContents = 487;
inline constexpr std::int32_t kMsgGroupHostData = 488;
inline constexpr std::int32_t kMsgGroupModuleData = 489;
// The last name of the range 481 to 490, for parts whose kind is not known. The next number, 491,
// already belongs to the value texts, so a further group needs a number outside the range.
inline constexpr std::int32_t kMsgGroupUnknownKind = 490;
inline constexpr std::int32_t kMsgValueList = 491;
// Lists and objects are described by their size instead of being written out: an object with 4
// members reads "an object of 4 members". An object with one member has the message 493, which
// takes no argument.
inline constexpr std::int32_t kMsgValueObject = 492;
inline constexpr std::int32_t kMsgValueOneMember = 493;
inline constexpr std::int32_t kMsgValueRemoved = 494;
// The safety snapshot: no snapshot could be taken (format: why, one of 382 to
// 386), then a blank line and 381, asked Yes/No; the offer to put it back
// after the failure text (format: the snapshot's name); how putting it back
// went (format: the snapshot's name, or its path where it stays).
inline constexpr std::int32_t kMsgNoSnapshot = 380;
// Yes means restoring with no way back to the present settings, which the second sentence of the
// built-in text spells out. A translation must not lose that sentence.
inline constexpr std::int32_t kMsgNoSnapshotQuestion = 381;
inline constexpr std::int32_t kMsgSnapshotFolder = 382;    // format: the folder
// This reason and 384 take no argument. The other three reasons name a folder or a file, so the
// arguments have to be chosen for each reason separately.
inline constexpr std::int32_t kMsgSnapshotNoFolder = 383;  // no settings folder known
inline constexpr std::int32_t kMsgSnapshotBackup = 384;
inline constexpr std::int32_t kMsgSnapshotSave = 385;   // format: the folder
// The snapshot was written, but reading it back gave something else. The argument is therefore the
// path of the file itself and not that of the folder, as it is for 382 and 385.
inline constexpr std::int32_t kMsgSnapshotCheck = 386;  // format: the snapshot's path
// The question and the success 388 take the snapshot's name; the failure 389 takes its path, since
// that text tells the user where the snapshot stays.
inline constexpr std::int32_t kMsgPutBackQuestion = 387;
inline constexpr std::int32_t kMsgPutBack = 388;
inline constexpr std::int32_t kMsgPutBackFailed = 389;
// How a restore that failed after the printer took parts of the file ended,
// after the failure: what the printer holds (430, format: the parts it took,
// names 340 to 344 with ", " between and 440 before the last), where the
// snapshot is (431, format: its path, only while it exists), how the put-back
// went (432 to 438). After a put-back was sent, 441 replaces 334: the parts
// taken no longer stay applied.
inline constexpr std::int32_t kMsgPartlyRestored = 430;
// The text tells the user to choose the snapshot through Browse, so it needs the whole path; the
// bare name that 432 and 433 take would not lead there.
inline constexpr std::int32_t kMsgPutBackLater = 431;          // format: the snapshot's path
inline constexpr std::int32_t kMsgPutBackDone = 432;           // format: the snapshot's name
// Half a success: the snapshot was put back whole, but the printer has not come back since its
// restart. The text makes no claim about what the printer holds now; that claim belongs to 432.
inline constexpr std::int32_t kMsgPutBackNotBack = 433;        // format: the snapshot's name
// 434 to 437 take no argument. 434 only tells that the earlier settings could not be put back,
// while 435 and 436 also give the cause, a replaced snapshot file or a printer that was not ready.
inline constexpr std::int32_t kMsgPutBackNotSent = 434;
inline constexpr std::int32_t kMsgPutBackReplaced = 435;
inline constexpr std::int32_t kMsgPutBackPrinterNotBack = 436;
inline constexpr std::int32_t kMsgNotConnected = 437;          // a restore stopped before its first block
// Weaker than 432: the snapshot was sent, but the printer did not confirm its network settings, so
// the text does not say that the printer is as it was before.
inline constexpr std::int32_t kMsgPutBackNotConfirmed = 438;   // format: the snapshot's name
// The built-in text is the bare word without spaces, so the code that joins the names has to add
// them: "printer settings, network settings and logo".
inline constexpr std::int32_t kMsgPartsAnd = 440;
// Takes the same two numbers as 334 in the same order, taken first and total second, but speaks of
// the time before the put-back and leaves out the promise that the parts stay applied.
inline constexpr std::int32_t kMsgPartsTakenBeforePutBack = 441;  // format: parts taken, parts in the file
// Both gaps hold part names, first those of the file and then those of the snapshot. Exchanged,
// they would tell the user the wrong origin for each part.
inline constexpr std::int32_t kMsgPartlyPutBack = 442;  // format: the file's parts taken, the snapshot's
// For a file that gave the printer a kind of part the snapshot does not hold. Putting the snapshot
// back cannot undo that part, so the second argument names it.
inline constexpr std::int32_t kMsgPutBackPartsLeft = 443;  // format: the snapshot's name, the parts left
// A question beside 381, but for a different case: here a snapshot can be had and lacks only the
// stored logos, so a put-back would still bring back the rest.
inline constexpr std::int32_t kMsgSnapshotNoLogos = 510;
// Why a backup failed, after message 2 and a blank line: how a part could not
// be gathered (format: the part's name, one of 410 to 420, and for 390 and
// 391 who answered what, one of 397 to 399; for 392 which sibling, 402 or
// 403), a logo file that cannot be used (format: its path), or a file that
// could not be saved after the gathering (format: its path).
inline constexpr std::int32_t kMsgBackupUnreachable = 390;
// Takes the part's name and then a finished clause from 397 to 399. For the logo and an answer 5
// of the host the English reads "The logo could not be gathered: the host answered 5."
inline constexpr std::int32_t kMsgBackupAnswered = 391;
// Its second gap takes a name from 402 or 403 and not a clause from 397 to 399: the sentence goes
// on with a verb of its own, so a clause would not fit.
inline constexpr std::int32_t kMsgBackupNeverDelivered = 392;
// Takes the part alone. The English names two limits at once, the memory and the size of a backup
// file, so the text does not tell which of them was met.
inline constexpr std::int32_t kMsgBackupTooLarge = 393;
// 394 to 396 are about the logo file and take its path, not a part name from 410 to 420. The first
// two also ask for another file in their built-in text.
inline constexpr std::int32_t kMsgBackupLogoCannotOpen = 394;
inline constexpr std::int32_t kMsgBackupNotALogo = 395;
inline constexpr std::int32_t kMsgBackupLogoReadFailed = 396;
inline constexpr std::int32_t kMsgBackupHostAnswered = 397;     // format: the answer
// The module's name comes first and its answer second. Where the name is not known, 399 takes the
// answer alone, so a caller cannot exchange the two messages without changing the arguments.
inline constexpr std::int32_t kMsgBackupSiblingAnswered = 398;  // format: the module's name, the answer
inline constexpr std::int32_t kMsgBackupUnnamedAnswered = 399;  // format: the answer
// 400 and 401 come after the gathering, so the trouble lies with the target and not with the
// printer. This one is for a file that could not be created, 401 for one whose writing failed.
inline constexpr std::int32_t kMsgBackupCannotCreate = 400;
inline constexpr std::int32_t kMsgBackupWriteFailed = 401;
inline constexpr std::int32_t kMsgBackupSibling = 402;  // format: the module's name
inline constexpr std::int32_t kMsgBackupUnnamedSibling = 403;
// The names of the parts of a backup, as the messages 390 to 393 use them.
inline constexpr std::int32_t kMsgBackupPartLogo = 410;
// 410 to 420 fill the gap in "The %s could not be gathered", so the English names start in lower
// case and have neither article nor full stop. They are a range apart from 340 to 344, the names
// used for a restore.
inline constexpr std::int32_t kMsgBackupPartStoredLogos = 411;
inline constexpr std::int32_t kMsgBackupPartSiblingData = 412;
inline constexpr std::int32_t kMsgBackupPartPrinterSettings = 413;
inline constexpr std::int32_t kMsgBackupPartWebContents = 414;
inline constexpr std::int32_t kMsgBackupPartHostData = 415;
inline constexpr std::int32_t kMsgBackupPartCertificates = 416;
inline constexpr std::int32_t kMsgBackupPartNetworkSettings = 417;
inline constexpr std::int32_t kMsgBackupPartSiblingSettings = 418;
inline constexpr std::int32_t kMsgBackupPartFurtherSettings = 419;
// Names the file as a whole instead of one of its parts; with 393 the English begins "The backup
// file could not be gathered".
inline constexpr std::int32_t kMsgBackupPartFile = 420;
// After a restore that succeeded, the paragraph of the check of the printer
// after its restart: what it holds compared with the file.
inline constexpr std::int32_t kMsgReadBackHolds = 530;
// 530 stands for no difference, this one for exactly 1 and 532 for a larger number. The English of
// 531 and 532 ends in a colon and introduces a list; 533 gives neither number nor list.
inline constexpr std::int32_t kMsgReadBackOneDiffers = 531;
inline constexpr std::int32_t kMsgReadBackDiffer = 532;  // format: a number
inline constexpr std::int32_t kMsgReadBackPartsDiffer = 533;
// Wraps a reason that has no capital and no full stop: with 537 the English reads "Not checked:
// the check is turned off."
inline constexpr std::int32_t kMsgReadBackNotChecked = 534;  // format: one of 535 to 537
inline constexpr std::int32_t kMsgReadBackNoAnswer = 535;
inline constexpr std::int32_t kMsgReadBackNotRefreshed = 536;
inline constexpr std::int32_t kMsgReadBackTurnedOff = 537;
inline constexpr std::int32_t kMsgReadBackNetwork = 538;  // format: a number
// The printer's own settings are compared byte by byte, so 540 cannot say which of them differs.
// 548 is the third outcome, for a printer that does not give them back.
inline constexpr std::int32_t kMsgReadBackOwnSame = 539;
inline constexpr std::int32_t kMsgReadBackOwnDiffer = 540;
// Stored logos have three outcomes as well: the same, not the same, and 543 when the host gives no
// logos to compare with. The third must not be shown as a difference.
inline constexpr std::int32_t kMsgReadBackLogosSame = 541;
inline constexpr std::int32_t kMsgReadBackLogosDiffer = 542;
inline constexpr std::int32_t kMsgReadBackLogosNotCompared = 543;
// Certificates, web contents and the other modules' data share one line. This is the form for no
// comparison at all; 546 and 547 are the forms for a comparison that was made.
inline constexpr std::int32_t kMsgReadBackOthers = 544;
// Its built-in text has the shape of the reasons 535 to 537, lower case and without a full stop,
// so it is worded to go into a sentence and not to stand alone.
inline constexpr std::int32_t kMsgReadBackFileUnreadable = 545;
inline constexpr std::int32_t kMsgReadBackOthersSame = 546;
inline constexpr std::int32_t kMsgReadBackOthersDiffer = 547;
inline constexpr std::int32_t kMsgReadBackOwnNotCompared = 548;
// Leaves two explanations open for a difference: the printer kept its settings, or the utility
// still holds a reading from before the restart. A translation has to keep both, since the text
// does not decide between them.
inline constexpr std::int32_t kMsgReadBackKeptOrNotRead = 549;
// 550 to 556 give results of a comparison with the safety snapshot instead of the file: 530 to 533
// match 550 to 553, 540 matches 554, 542 matches 555 and 547 matches 556. A change to the meaning
// of one should be carried over to its partner.
inline constexpr std::int32_t kMsgReadBackSnapshotHolds = 550;
inline constexpr std::int32_t kMsgReadBackSnapshotOneDiffers = 551;
inline constexpr std::int32_t kMsgReadBackSnapshotDiffer = 552;  // format: a number
inline constexpr std::int32_t kMsgReadBackSnapshotPartsDiffer = 553;
inline constexpr std::int32_t kMsgReadBackSnapshotOwnDiffer = 554;
inline constexpr std::int32_t kMsgReadBackSnapshotLogosDiffer = 555;
inline constexpr std::int32_t kMsgReadBackSnapshotOthersDiffer = 556;
// A refusal names the file (its name), then the reason and what to do next.
inline constexpr std::int32_t kMsgRefusedFile = 560;  // format: the file's name
inline constexpr std::int32_t kMsgActionName = 561;
inline constexpr std::int32_t kMsgActionCannotRead = 562;
inline constexpr std::int32_t kMsgActionNotBackup = 563;
inline constexpr std::int32_t kMsgActionCutShort = 564;
inline constexpr std::int32_t kMsgActionDamaged = 565;
// Takes the printer's model, the second argument of 306 and not the first: a backup of an A on a
// printer B is answered with "Choose a backup of a B."
inline constexpr std::int32_t kMsgActionOtherModel = 566;  // format: printer model
// After message 3: an option that was ticked but that the file does not hold.
inline constexpr std::int32_t kMsgLeftOut = 570;
// 571 to 573 are lines below the heading 570. Their argument is the option's label as the user
// sees it, so the label stays the same in the line and on the screen.
inline constexpr std::int32_t kMsgLeftOutCertificate = 571;  // format: the option as shown
inline constexpr std::int32_t kMsgLeftOutWebContents = 572;  // format: the option as shown
inline constexpr std::int32_t kMsgLeftOutSettings = 573;     // format: the option as shown
// In the restore question: the pauses the file prescribes, when long.
inline constexpr std::int32_t kMsgPauses = 580;         // format: a duration (581 or 582)
// The finished duration goes into the gap of 580. A pause of 95 minutes in this form is 1 hour and
// 35 minutes, so the English gives "1 h 35 min"; both numbers are separate arguments.
inline constexpr std::int32_t kMsgHoursMinutes = 581;   // format: hours, minutes
inline constexpr std::int32_t kMsgMinutes = 582;        // format: minutes

// --- Module: QNUSTGSAV_RST_DLL_CAP (dialog templates 9 and 11003) --------------
inline constexpr std::int32_t kCaptionsView[] = {
    11010, 11017, 11002, 11004, 11027, 11028, 11030, 5004, 11025, 11026, 11011, 11013, 11006, 11014, 11009,
};
// The view and this dialog share one prefix, so one caption table holds the identifiers of both
// templates, and ApplyCaptions asks each window which of them it has. 1 and 2 are the standard
// Windows identifiers of OK and Cancel.
inline constexpr std::int32_t kCaptionsNewPassword[] = {11031, 1103, 1, 2};

// --- Module: QNUSTGSAV_RST_DLL_CMB -----------------------------------------
inline constexpr std::int32_t kComboLogoMode = 11024;     // item data: a logo mode below
// Several lines of a file may carry this identifier, one for each item. ApplyComboItems appends
// them in file order and attaches the number, which is the value to rely on: the item's position
// changes if the box sorts.
inline constexpr std::int32_t kComboCertificate = 11029;  // item data: the certificate number
// Logo modes. Item 0 of 11024 is selected for printers whose "Logo/BitimageMode"
// begins with "1", item 1 for the others; so the files list kLogoModeUserFile
// first and kLogoModeFromHost second.
inline constexpr std::int32_t kLogoModeUserFile = 0;  // the user picks a logo file (dialog 11001)
// Equals the index of its item only as long as the file lists the modes in the order given above
// and the box does not sort. Code that wants the mode should read the item data and not the index.
inline constexpr std::int32_t kLogoModeFromHost = 1;  // the host hands over its stored logos
// Has no item in the combo box, so a search by item data would not find it; it has to be handled
// before the selection is looked at.
inline constexpr std::int32_t kLogoModeNone = 2;      // no logos (not an item: stored logos unchecked)

// --- Administrator password dialog 8000 ---------------------------------------
inline constexpr std::int32_t kCaptionsAuthentication[] = {8001, 1, 2};
// Looked up in the string table, not among the captions, where 1 is the text of a button. There is
// no built-in title, so GetText leaves the text empty where a file lacks it.
inline constexpr std::int32_t kStrAuthenticationTitle = 1;

// --- Logo selection dialog 11001 ----------------------------------------------
inline constexpr std::int32_t kCaptionsLogoSelect[] = {11000, 11021, 1, 2};
// 0 is an ordinary identifier and not a sign for none: the string table is searched for it as for
// any other number. kTextSelectLogoFile stands in where the file lacks it.
inline constexpr std::int32_t kStrLogoSelectTitle = 0;
// Has the same number and the same built-in text as kMsgFileNotSupported, but a file can word the
// two differently, since this one is read from the logo dialog's own section.
inline constexpr std::int32_t kMsgLogoNotSupported = 4;

// --- Built-in English texts ---------------------------------------------------
inline constexpr std::u16string_view kTextBackupConfirm =
    u"This will backup your printer settings. Continue?";
// The kText constants follow the names of the kMsg constants, but nothing in the types ties a pair
// together; within this header the rows of kRequiredTexts do. A renamed or added message has to be
// paired there by hand.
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
// Gives the advice along with the reason, which is why there is no separate advice message for it
// as there is for the other refusals.
inline constexpr std::u16string_view kTextRefusedNoFile = u"No backup file is chosen. Choose one with the Browse... button.";
inline constexpr std::u16string_view kTextRefusedName =
    u"The restore takes only files whose name ends in \".BAK\".";
inline constexpr std::u16string_view kTextRefusedCannotRead = u"The file does not exist or cannot be read.";
inline constexpr std::u16string_view kTextRefusedNotBackup =
    u"This is not a backup file: it has no header of a format version this screen reads.";
inline constexpr std::u16string_view kTextRefusedCutShort =
    u"The file is cut short: it ends before the data it describes.";
// Here the length is right but the check value is not, while kTextRefusedCutShort means that data
// are missing at the end. The advice differs to match: a fresh copy for the short file, and
// perhaps a new backup for the damaged one.
inline constexpr std::u16string_view kTextRefusedDamaged =
    u"The file is damaged: its contents do not match their check value.";
// The gaps carry no numbers, so only their order tells the two models apart. A translation that
// puts the printer first would show the models exchanged.
inline constexpr std::u16string_view kTextRefusedOtherModel = u"This backup is of a %s; this printer is a %s.";
// One text made of four literals, which are joined without anything between them, so each piece
// but the last keeps its own trailing space. The single gap is the file the module reads; the
// variable and the default file name are fixed words.
inline constexpr std::u16string_view kTextNotSetUp =
    u"The Backup/Restore screen is not set up: its pass phrase is missing or malformed. It is read from the first line "
    u"of %s (the file named by the environment variable QNU_PASS_PHRASE_FILE, else QNUBackupRestore.key "
    u"beside the module), which must be 44 characters of the Base64 alphabet. Ask the administrator of "
    u"this installation.";
inline constexpr std::u16string_view kTextTargetNotWritable =
    u"%s cannot be written: its folder does not take a new file. Choose another folder.";
inline constexpr std::u16string_view kTextPartRefused = u"The printer refused the %s.";
inline constexpr std::u16string_view kTextPartNoAnswer = u"The printer did not answer within the wait for the %s.";
inline constexpr std::u16string_view kTextPartConnectionLost =
    u"The connection to the printer was lost while sending the %s.";
// For a printer that was busy when the wait ended; kTextPartNoAnswer is for one that gave no
// answer at all in that time.
inline constexpr std::u16string_view kTextPartBusy = u"The printer was still busy at the end of the wait for the %s.";
// With 2 of 5 parts taken this ends in "2 of 5." The words in brackets are what would be wrong
// after a put-back, where kTextPartsTakenBeforePutBack takes over.
inline constexpr std::u16string_view kTextPartsTaken =
    u"Parts of the file the printer has taken (they stay applied): %s of %s.";
inline constexpr std::u16string_view kTextPartPrinterSettings = u"printer settings";
inline constexpr std::u16string_view kTextPartNetworkSettings = u"network settings";
inline constexpr std::u16string_view kTextPartLogo = u"logo";
inline constexpr std::u16string_view kTextPartCertificates = u"certificates";
inline constexpr std::u16string_view kTextPartWebContents = u"web contents";
inline constexpr std::u16string_view kTextFileNotReadInFull =
    u"The file could not be read in full; nothing was sent to the printer. Copy the file again, then restore "
    u"it.";
// Advises a new backup and not a new copy, since the settings in the file stay too large however
// often the file is copied.
inline constexpr std::u16string_view kTextFileBlockTooLarge =
    u"The file holds printer settings larger than this screen sends; nothing was sent to the printer. Take a "
    u"new backup of the printer.";
inline constexpr std::u16string_view kTextPreviewUnavailable =
    u"The printer's current settings cannot be read, so what the restore changes cannot be shown.";
inline constexpr std::u16string_view kTextPreviewNothing =
    u"Nothing will change: the printer holds what this file holds.";
inline constexpr std::u16string_view kTextPreviewHeading = u"What will change:";
inline constexpr std::u16string_view kTextPreviewNoSettings = u"Settings: none will change.";
// The colon calls for the changed setting below it, as in the plural form. kTextPreviewNoSettings
// ends in a full stop because nothing is listed after it.
inline constexpr std::u16string_view kTextPreviewOneSetting = u"1 setting will change:";
inline constexpr std::u16string_view kTextPreviewSettings = u"%s settings will change:";
// Takes the place of the printer's value in the line "path: now → in the file", so a setting the
// printer lacks and the file sets to 5 reads "(not set) → 5".
inline constexpr std::u16string_view kTextPreviewNotSet = u"(not set)";
inline constexpr std::u16string_view kTextPreviewSecretChanged = u"changed";
inline constexpr std::u16string_view kTextPreviewMore = u"and %s more";
inline constexpr std::u16string_view kTextPreviewUnreadable =
    u"Some settings in the file cannot be read; they are sent as they are.";
inline constexpr std::u16string_view kTextPreviewOwnUnchanged = u"Printer's own settings: unchanged.";
inline constexpr std::u16string_view kTextPreviewOwnReplaced = u"Printer's own settings: will be replaced.";
inline constexpr std::u16string_view kTextPreviewOwnUnknown =
    u"Printer's own settings: will be sent (the printer's current ones cannot be read).";
inline constexpr std::u16string_view kTextPreviewFurtherUnchanged = u"Further printer settings: unchanged.";
inline constexpr std::u16string_view kTextPreviewFurtherReplaced =
    u"Further printer settings: will be replaced.";
inline constexpr std::u16string_view kTextPreviewFurtherUnknown =
    u"Further printer settings: will be sent (the printer's current ones cannot be read).";
inline constexpr std::u16string_view kTextPreviewNetworkChanges =
    u"Network settings change: the printer restarts and may take a new address.";
inline constexpr std::u16string_view kTextPreviewNetworkUnchanged = u"Network settings: unchanged.";
inline constexpr std::u16string_view kTextPreviewReplaced = u"Replaced: %s.";
inline constexpr std::u16string_view kTextPreviewLogos = u"stored logos";
inline constexpr std::u16string_view kTextPreviewOneCertificate = u"1 certificate";
inline constexpr std::u16string_view kTextPreviewCertificates = u"%s certificates";
inline constexpr std::u16string_view kTextPreviewWebContents = u"web contents";
// With the group Certificates this gives "Certificates: the same as on the printer." The colon is
// part of this text, so the group names must not bring one.
inline constexpr std::u16string_view kTextCompareSame = u"%s: the same as on the printer.";
inline constexpr std::u16string_view kTextCompareReplaced = u"%s: will be replaced.";
inline constexpr std::u16string_view kTextCompareNotCompared = u"%s: sent as it is, not compared.";
inline constexpr std::u16string_view kTextCompareRefused = u"%s: cannot be read: this file will be refused.";
inline constexpr std::u16string_view kTextCompareOwnDiffers =
    u"%s: they differ and will be replaced. They are compared as a whole and cannot be listed one by one.";
inline constexpr std::u16string_view kTextCompareUnparsed = u"%s: cannot be read as settings; sent as it is, not compared.";
inline constexpr std::u16string_view kTextCompareEarlier = u"Compared with what the host read from the printer earlier (the printer may have changed since):";
inline constexpr std::u16string_view kTextCompareNothingEarlier = u"When the host read the printer earlier, it held what this file holds; it was not read again.";
inline constexpr std::u16string_view kTextCompareSettingsSame = u"%s: the same as on the printer (values compared: %s).";
// The 1 is written into the text, so the second gap is the number compared. In
// kTextCompareSettings the second gap is the number changed; passing the same arguments to both
// would show a wrong number in one of them.
inline constexpr std::u16string_view kTextCompareOneSetting = u"%s: 1 value will change (values compared: %s):";
inline constexpr std::u16string_view kTextCompareSettings = u"%s: %s values will change (values compared: %s):";
inline constexpr std::u16string_view kTextGroupJsonSettings = u"JSON settings (network and others)";
inline constexpr std::u16string_view kTextGroupOwnSettings = u"Printer's own settings (print speed, density and the others kept in the printer's own format)";
inline constexpr std::u16string_view kTextGroupFurtherSettings = u"Further printer settings";
inline constexpr std::u16string_view kTextGroupPrinterData = u"Printer data";
inline constexpr std::u16string_view kTextGroupLogos = u"Stored logos";
inline constexpr std::u16string_view kTextGroupCertificates = u"Certificates";
inline constexpr std::u16string_view kTextGroupWebContents = u"Web contents";
inline constexpr std::u16string_view kTextGroupHostData = u"Host data";
inline constexpr std::u16string_view kTextGroupModuleData = u"Other modules' data";
inline constexpr std::u16string_view kTextGroupUnknownKind = u"Parts of a kind this screen does not know";
// The gap is the number of elements, so three elements give "a list of 3". The wording also fits
// 1, which is why lists have no singular form as objects do.
inline constexpr std::u16string_view kTextValueList = u"a list of %s";
inline constexpr std::u16string_view kTextValueObject = u"an object of %s members";
inline constexpr std::u16string_view kTextValueOneMember = u"an object of 1 member";
inline constexpr std::u16string_view kTextValueRemoved = u"(removed)";
// The full stop stands behind the gap, so the reasons that go into it start without a capital and
// end without a stop of their own.
inline constexpr std::u16string_view kTextNoSnapshot =
    u"No safety snapshot of the printer's settings could be taken: %s.";
inline constexpr std::u16string_view kTextNoSnapshotQuestion =
    u"Restore without one? The printer's present settings could not be put back.";
// Filled in two steps: the folder goes into this clause first, then the finished clause into
// kTextNoSnapshot, which has a single gap and no place for the folder itself.
inline constexpr std::u16string_view kTextSnapshotFolder = u"the folder %s cannot be made";
inline constexpr std::u16string_view kTextSnapshotNoFolder = u"(no settings folder)";
inline constexpr std::u16string_view kTextSnapshotBackup = u"the printer's settings could not be gathered";
inline constexpr std::u16string_view kTextSnapshotSave = u"it cannot be written into %s";
inline constexpr std::u16string_view kTextSnapshotCheck = u"%s does not read back as it was written";
inline constexpr std::u16string_view kTextPutBackQuestion =
    u"Put back the settings the printer had before this restore, from the safety snapshot %s?";
inline constexpr std::u16string_view kTextPutBack =
    u"The settings the printer had before were put back from %s.";
inline constexpr std::u16string_view kTextPutBackFailed =
    u"The settings the printer had before could not be put back. The safety snapshot stays in %s.";
inline constexpr std::u16string_view kTextPartlyRestored =
    u"The printer is partly restored: it took the %s of this file.";
inline constexpr std::u16string_view kTextPartsAnd = u"and";
inline constexpr std::u16string_view kTextPartlyPutBack =
    u"The printer holds parts of both: it took the %s of this file, then the %s of the safety snapshot.";
// The second gap follows the word no, so it takes names without an article, as in "it holds no
// certificates to put back". The snapshot's name has to come first.
inline constexpr std::u16string_view kTextPutBackPartsLeft =
    u"This file was not restored. The safety snapshot %s was put back, but it holds no %s to put back: those "
    u"this file gave the printer stay on it.";
inline constexpr std::u16string_view kTextPartsTakenBeforePutBack =
    u"Parts of the file the printer had taken before the put-back: %s of %s.";
inline constexpr std::u16string_view kTextPutBackLater =
    u"The safety snapshot of the printer as it was before is %s. To put it back later, choose it with "
    u"Browse... and press Restore.";
// Claims that the printer holds what it held before, so it fits only a complete put-back. Where
// parts of the file remain, kTextPutBackPartsLeft or kTextPartlyPutBack tells the truth.
inline constexpr std::u16string_view kTextPutBackDone =
    u"This file was not restored. The printer holds again what it held before: the safety snapshot %s was "
    u"put back.";
inline constexpr std::u16string_view kTextPutBackNotBack =
    u"The safety snapshot %s was put back whole, but the printer has not come back after its restart.";
// The failure without a path; kTextPutBackFailed is the longer form that also says where the
// snapshot stays.
inline constexpr std::u16string_view kTextPutBackNotSent =
    u"The settings the printer had before could not be put back.";
// A snapshot that was replaced since it was written may hold other settings than the printer had,
// so the text tells that it was not sent.
inline constexpr std::u16string_view kTextPutBackReplaced =
    u"The safety snapshot is no longer the file written before this restore; it was not sent.";
inline constexpr std::u16string_view kTextPutBackPrinterNotBack =
    u"The printer was not ready again after the failed restore; the safety snapshot was not sent.";
inline constexpr std::u16string_view kTextNotConnected =
    u"The printer could not be reached; nothing was sent to it.";
inline constexpr std::u16string_view kTextPutBackNotConfirmed =
    u"The safety snapshot %s was sent back, but the printer did not confirm its network settings.";
inline constexpr std::u16string_view kTextSnapshotNoLogos =
    u"The printer's stored logos could not be saved in the safety snapshot. This file replaces them, and a "
    u"put-back could not bring them back. Restore anyway?";
// Puts the answer in brackets, since the sentence already names the cause as a printer out of
// reach. kTextBackupAnswered takes the same two arguments but gives the answer itself as the
// cause.
inline constexpr std::u16string_view kTextBackupUnreachable =
    u"The %s could not be gathered: the printer could not be reached or did not answer in time (%s). Check "
    u"that the printer is on and connected, then back up again.";
inline constexpr std::u16string_view kTextBackupAnswered = u"The %s could not be gathered: %s.";
inline constexpr std::u16string_view kTextBackupNeverDelivered =
    u"The %s could not be gathered: %s kept announcing empty ones.";
inline constexpr std::u16string_view kTextBackupTooLarge =
    u"The %s could not be gathered: too large for the memory or for a backup file.";
inline constexpr std::u16string_view kTextBackupLogoCannotOpen =
    u"The logo file %s cannot be opened. Choose another logo file.";
inline constexpr std::u16string_view kTextBackupNotALogo =
    u"%s is not a logo file. Choose another logo file.";
inline constexpr std::u16string_view kTextBackupLogoReadFailed = u"The logo file %s cannot be read in full.";
// A clause and not a sentence: it goes into the second gap of kTextBackupUnreachable or
// kTextBackupAnswered, which add the brackets or the full stop.
inline constexpr std::u16string_view kTextBackupHostAnswered = u"the host answered %s";
inline constexpr std::u16string_view kTextBackupSiblingAnswered = u"the module %s answered %s";
inline constexpr std::u16string_view kTextBackupUnnamedAnswered = u"a sibling module answered %s";
inline constexpr std::u16string_view kTextBackupCannotCreate =
    u"Everything was gathered, but %s could not be created. Nothing was saved; choose another folder, then "
    u"back up again.";
inline constexpr std::u16string_view kTextBackupWriteFailed =
    u"Everything was gathered, but writing %s failed (the disk may be full). Nothing was saved; free some "
    u"space or choose another folder, then back up again.";
inline constexpr std::u16string_view kTextBackupSibling = u"the module %s";
inline constexpr std::u16string_view kTextBackupUnnamedSibling = u"a sibling module";
inline constexpr std::u16string_view kTextBackupPartLogo = u"logo";
inline constexpr std::u16string_view kTextBackupPartStoredLogos = u"stored logos";
inline constexpr std::u16string_view kTextBackupPartSiblingData = u"further data of the sibling modules";
inline constexpr std::u16string_view kTextBackupPartPrinterSettings = u"printer settings";
inline constexpr std::u16string_view kTextBackupPartWebContents = u"web contents";
// Begins with the host's name in the possessive because the sentence brings the article: "The
// host's further data could not be gathered".
inline constexpr std::u16string_view kTextBackupPartHostData = u"host's further data";
inline constexpr std::u16string_view kTextBackupPartCertificates = u"certificates";
inline constexpr std::u16string_view kTextBackupPartNetworkSettings = u"network settings";
inline constexpr std::u16string_view kTextBackupPartSiblingSettings = u"settings of the sibling modules";
inline constexpr std::u16string_view kTextBackupPartFurtherSettings = u"further printer settings";
inline constexpr std::u16string_view kTextBackupPartFile = u"backup file";
inline constexpr std::u16string_view kTextReadBackHolds =
    u"Checked after the restart: the printer holds the file's settings.";
inline constexpr std::u16string_view kTextReadBackOneDiffers =
    u"Checked after the restart: 1 setting differs from the file:";
inline constexpr std::u16string_view kTextReadBackDiffer =
    u"Checked after the restart: %s settings differ from the file:";
inline constexpr std::u16string_view kTextReadBackPartsDiffer =
    u"Checked after the restart: the printer does not hold all of the file's settings.";
inline constexpr std::u16string_view kTextReadBackNotChecked =
    u"Not checked: %s.";
inline constexpr std::u16string_view kTextReadBackNoAnswer =
    u"the printer did not answer after the restart";
inline constexpr std::u16string_view kTextReadBackNotRefreshed =
    u"the host's data was not refreshed";
inline constexpr std::u16string_view kTextReadBackTurnedOff =
    u"the check is turned off";
// The number is that of the network settings compared, not of those that differ, so a large number
// here is no sign of trouble.
inline constexpr std::u16string_view kTextReadBackNetwork =
    u"Network settings: %s compared.";
inline constexpr std::u16string_view kTextReadBackOwnSame =
    u"Printer's own settings: the same bytes.";
inline constexpr std::u16string_view kTextReadBackOwnDiffer =
    u"Printer's own settings: not the same bytes as in the file (they cannot be listed one by one).";
inline constexpr std::u16string_view kTextReadBackLogosSame =
    u"Stored logos: the same.";
inline constexpr std::u16string_view kTextReadBackLogosDiffer =
    u"Stored logos: not the same as in the file.";
inline constexpr std::u16string_view kTextReadBackLogosNotCompared =
    u"Stored logos: not compared (the host gives no stored logos of the printer).";
inline constexpr std::u16string_view kTextReadBackOthers =
    u"Certificates, web contents and the other modules' data: not compared (they cannot be read back from the printer).";
inline constexpr std::u16string_view kTextReadBackFileUnreadable =
    u"the file could not be read again";
inline constexpr std::u16string_view kTextReadBackOthersSame =
    u"Certificates, web contents and the other modules' data: the same.";
inline constexpr std::u16string_view kTextReadBackOthersDiffer =
    u"Certificates, web contents and the other modules' data: not the same as in the file.";
inline constexpr std::u16string_view kTextReadBackOwnNotCompared =
    u"Printer's own settings: not compared (the printer does not give them back).";
inline constexpr std::u16string_view kTextReadBackKeptOrNotRead =
    u"Either the printer kept these settings, or the utility has not read the printer again since its restart.";
inline constexpr std::u16string_view kTextReadBackSnapshotHolds =
    u"Checked after the restart: the printer holds the settings of the safety snapshot.";
inline constexpr std::u16string_view kTextReadBackSnapshotOneDiffers =
    u"Checked after the restart: 1 setting differs from the safety snapshot:";
inline constexpr std::u16string_view kTextReadBackSnapshotDiffer =
    u"Checked after the restart: %s settings differ from the safety snapshot:";
inline constexpr std::u16string_view kTextReadBackSnapshotPartsDiffer =
    u"Checked after the restart: the printer does not hold all of the settings of the safety snapshot.";
inline constexpr std::u16string_view kTextReadBackSnapshotOwnDiffer =
    u"Printer's own settings: not the same bytes as in the safety snapshot (they cannot be listed one by one).";
inline constexpr std::u16string_view kTextReadBackSnapshotLogosDiffer =
    u"Stored logos: not the same as in the safety snapshot.";
inline constexpr std::u16string_view kTextReadBackSnapshotOthersDiffer =
    u"Certificates, web contents and the other modules' data: not the same as in the safety snapshot.";
inline constexpr std::u16string_view kTextRefusedFile = u"File: %s";
inline constexpr std::u16string_view kTextActionName = u"Choose a file whose name ends in \".BAK\".";
inline constexpr std::u16string_view kTextActionCannotRead =
    u"Check that the file is there and that you may read it, or copy it again.";
inline constexpr std::u16string_view kTextActionNotBackup = u"Choose a file made with the Backup button.";
inline constexpr std::u16string_view kTextActionCutShort = u"Copy the file again.";
inline constexpr std::u16string_view kTextActionDamaged =
    u"Copy the file again; if it is still damaged, take a new backup of the printer.";
inline constexpr std::u16string_view kTextActionOtherModel = u"Choose a backup of a %s.";
inline constexpr std::u16string_view kTextLeftOut = u"Ticked, but not in the file:";
inline constexpr std::u16string_view kTextLeftOutCertificate = u"%s: the printer has no such certificate.";
inline constexpr std::u16string_view kTextLeftOutWebContents = u"%s: the printer gave no web contents.";
// Names the utility as the source that gave nothing, while the two lines above name the printer;
// the difference tells the user where to look.
inline constexpr std::u16string_view kTextLeftOutSettings = u"%s: the utility gave no printer settings.";
inline constexpr std::u16string_view kTextPauses =
    u"The restore gives the printer %s of pauses to take in this file; it takes at least that long.";
inline constexpr std::u16string_view kTextHoursMinutes = u"%s h %s min";
inline constexpr std::u16string_view kTextMinutes = u"%s min";
inline constexpr std::u16string_view kTextCommunicationError = u"Communication error.";
inline constexpr std::u16string_view kTextSelectLogoFile = u"Select Logo File";
// The language policy's two notices; never taken from a file.
inline constexpr std::u16string_view kTextNoLanguageFile =
    u"Could not find the required files.\nClosing application.";
// Neither notice has a row in kRequiredTexts, as they speak of language files that were not found
// and so cannot come from one. Their line break is a bare \n, while GetMessageBlock ends its lines
// with CR LF.
inline constexpr std::u16string_view kTextEnglishOnly =
    u"Could not find the required files.\nDisplaying the screen in English.";

// --- The whole list -----------------------------------------------------------
struct RequiredText {
    // Decides which owner's sections hold the text. The identifier alone is not enough: message 4
    // has a row under the module's prefix and another under the logo dialog's.
    std::u16string_view prefix;  // the owner's section prefix
    // Says Message for the module's own texts too. For those rows the table to search comes from
    // MessageTableOf, which gives OwnMessage from 300 on.
    LangTable table;
    // For a block this is the first identifier; the following ones have no rows, because their
    // number depends on the file.
    std::int32_t id;
    std::u16string_view builtIn;  // shown when the file lacks the text; empty when there is none
    // Has to agree with builtIn and with the file's text: kTextCompareSettings has three gaps and
    // its row says 3. A translation with another count would lose an argument or leave a gap
    // without one.
    int formatArguments;          // "%s" the text takes (for a block: the whole block)
    // True in two rows, 100 of the controller and 102 of the module. GetText on these would give
    // the first line alone and without its CR LF.
    bool block;                   // read with GetMessageBlock from `id` on
};

// Rows are filled by position in the order of the fields above, and {} means that no built-in text
// exists. A new message needs its constant, its English text where it has one, and a row here, or
// the list no longer covers it. A combo row stands for all items of its identifier, although
// GetText returns only the first.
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
    {kPrefixModule, LangTable::Message, kMsgFileNotReadInFull, kTextFileNotReadInFull, 0, false},
    {kPrefixModule, LangTable::Message, kMsgFileBlockTooLarge, kTextFileBlockTooLarge, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewUnavailable, kTextPreviewUnavailable, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewNothing, kTextPreviewNothing, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewHeading, kTextPreviewHeading, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewNoSettings, kTextPreviewNoSettings, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewOneSetting, kTextPreviewOneSetting, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewSettings, kTextPreviewSettings, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewNotSet, kTextPreviewNotSet, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewSecretChanged, kTextPreviewSecretChanged, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewMore, kTextPreviewMore, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewUnreadable, kTextPreviewUnreadable, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewOwnUnchanged, kTextPreviewOwnUnchanged, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewOwnReplaced, kTextPreviewOwnReplaced, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewOwnUnknown, kTextPreviewOwnUnknown, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewFurtherUnchanged, kTextPreviewFurtherUnchanged, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewFurtherReplaced, kTextPreviewFurtherReplaced, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewFurtherUnknown, kTextPreviewFurtherUnknown, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewNetworkChanges, kTextPreviewNetworkChanges, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewNetworkUnchanged, kTextPreviewNetworkUnchanged, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewReplaced, kTextPreviewReplaced, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewLogos, kTextPreviewLogos, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewOneCertificate, kTextPreviewOneCertificate, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewCertificates, kTextPreviewCertificates, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPreviewWebContents, kTextPreviewWebContents, 0, false},
    {kPrefixModule, LangTable::Message, kMsgCompareSame, kTextCompareSame, 1, false},
    {kPrefixModule, LangTable::Message, kMsgCompareReplaced, kTextCompareReplaced, 1, false},
    {kPrefixModule, LangTable::Message, kMsgCompareNotCompared, kTextCompareNotCompared, 1, false},
    {kPrefixModule, LangTable::Message, kMsgCompareRefused, kTextCompareRefused, 1, false},
    {kPrefixModule, LangTable::Message, kMsgCompareOwnDiffers, kTextCompareOwnDiffers, 1, false},
    {kPrefixModule, LangTable::Message, kMsgCompareUnparsed, kTextCompareUnparsed, 1, false},
    {kPrefixModule, LangTable::Message, kMsgCompareEarlier, kTextCompareEarlier, 0, false},
    {kPrefixModule, LangTable::Message, kMsgCompareNothingEarlier, kTextCompareNothingEarlier, 0, false},
    {kPrefixModule, LangTable::Message, kMsgCompareSettingsSame, kTextCompareSettingsSame, 2, false},
    {kPrefixModule, LangTable::Message, kMsgCompareOneSetting, kTextCompareOneSetting, 2, false},
    {kPrefixModule, LangTable::Message, kMsgCompareSettings, kTextCompareSettings, 3, false},
    {kPrefixModule, LangTable::Message, kMsgGroupJsonSettings, kTextGroupJsonSettings, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupOwnSettings, kTextGroupOwnSettings, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupFurtherSettings, kTextGroupFurtherSettings, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupPrinterData, kTextGroupPrinterData, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupLogos, kTextGroupLogos, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupCertificates, kTextGroupCertificates, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupWebContents, kTextGroupWebContents, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupHostData, kTextGroupHostData, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupModuleData, kTextGroupModuleData, 0, false},
    {kPrefixModule, LangTable::Message, kMsgGroupUnknownKind, kTextGroupUnknownKind, 0, false},
    {kPrefixModule, LangTable::Message, kMsgValueList, kTextValueList, 1, false},
    {kPrefixModule, LangTable::Message, kMsgValueObject, kTextValueObject, 1, false},
    {kPrefixModule, LangTable::Message, kMsgValueOneMember, kTextValueOneMember, 0, false},
    {kPrefixModule, LangTable::Message, kMsgValueRemoved, kTextValueRemoved, 0, false},
    {kPrefixModule, LangTable::Message, kMsgNoSnapshot, kTextNoSnapshot, 1, false},
    {kPrefixModule, LangTable::Message, kMsgNoSnapshotQuestion, kTextNoSnapshotQuestion, 0, false},
    {kPrefixModule, LangTable::Message, kMsgSnapshotFolder, kTextSnapshotFolder, 1, false},
    {kPrefixModule, LangTable::Message, kMsgSnapshotNoFolder, kTextSnapshotNoFolder, 0, false},
    {kPrefixModule, LangTable::Message, kMsgSnapshotBackup, kTextSnapshotBackup, 0, false},
    {kPrefixModule, LangTable::Message, kMsgSnapshotSave, kTextSnapshotSave, 1, false},
    {kPrefixModule, LangTable::Message, kMsgSnapshotCheck, kTextSnapshotCheck, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackQuestion, kTextPutBackQuestion, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBack, kTextPutBack, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackFailed, kTextPutBackFailed, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartlyRestored, kTextPartlyRestored, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackLater, kTextPutBackLater, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackDone, kTextPutBackDone, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackNotBack, kTextPutBackNotBack, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackNotSent, kTextPutBackNotSent, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackReplaced, kTextPutBackReplaced, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackPrinterNotBack, kTextPutBackPrinterNotBack, 0, false},
    {kPrefixModule, LangTable::Message, kMsgNotConnected, kTextNotConnected, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackNotConfirmed, kTextPutBackNotConfirmed, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPartsAnd, kTextPartsAnd, 0, false},
    {kPrefixModule, LangTable::Message, kMsgPartsTakenBeforePutBack, kTextPartsTakenBeforePutBack, 2, false},
    {kPrefixModule, LangTable::Message, kMsgPartlyPutBack, kTextPartlyPutBack, 2, false},
    {kPrefixModule, LangTable::Message, kMsgPutBackPartsLeft, kTextPutBackPartsLeft, 2, false},
    {kPrefixModule, LangTable::Message, kMsgSnapshotNoLogos, kTextSnapshotNoLogos, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupUnreachable, kTextBackupUnreachable, 2, false},
    {kPrefixModule, LangTable::Message, kMsgBackupAnswered, kTextBackupAnswered, 2, false},
    {kPrefixModule, LangTable::Message, kMsgBackupNeverDelivered, kTextBackupNeverDelivered, 2, false},
    {kPrefixModule, LangTable::Message, kMsgBackupTooLarge, kTextBackupTooLarge, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupLogoCannotOpen, kTextBackupLogoCannotOpen, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupNotALogo, kTextBackupNotALogo, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupLogoReadFailed, kTextBackupLogoReadFailed, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupHostAnswered, kTextBackupHostAnswered, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupSiblingAnswered, kTextBackupSiblingAnswered, 2, false},
    {kPrefixModule, LangTable::Message, kMsgBackupUnnamedAnswered, kTextBackupUnnamedAnswered, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupCannotCreate, kTextBackupCannotCreate, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupWriteFailed, kTextBackupWriteFailed, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupSibling, kTextBackupSibling, 1, false},
    {kPrefixModule, LangTable::Message, kMsgBackupUnnamedSibling, kTextBackupUnnamedSibling, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartLogo, kTextBackupPartLogo, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartStoredLogos, kTextBackupPartStoredLogos, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartSiblingData, kTextBackupPartSiblingData, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartPrinterSettings, kTextBackupPartPrinterSettings, 0,
     false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartWebContents, kTextBackupPartWebContents, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartHostData, kTextBackupPartHostData, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartCertificates, kTextBackupPartCertificates, 0, false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartNetworkSettings, kTextBackupPartNetworkSettings, 0,
     false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartSiblingSettings, kTextBackupPartSiblingSettings, 0,
     false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartFurtherSettings, kTextBackupPartFurtherSettings, 0,
     false},
    {kPrefixModule, LangTable::Message, kMsgBackupPartFile, kTextBackupPartFile, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackHolds, kTextReadBackHolds, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOneDiffers, kTextReadBackOneDiffers, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackDiffer, kTextReadBackDiffer, 1, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackPartsDiffer, kTextReadBackPartsDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackNotChecked, kTextReadBackNotChecked, 1, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackNoAnswer, kTextReadBackNoAnswer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackNotRefreshed, kTextReadBackNotRefreshed, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackTurnedOff, kTextReadBackTurnedOff, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackNetwork, kTextReadBackNetwork, 1, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOwnSame, kTextReadBackOwnSame, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOwnDiffer, kTextReadBackOwnDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackLogosSame, kTextReadBackLogosSame, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackLogosDiffer, kTextReadBackLogosDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackLogosNotCompared, kTextReadBackLogosNotCompared, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOthers, kTextReadBackOthers, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackFileUnreadable, kTextReadBackFileUnreadable, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOthersSame, kTextReadBackOthersSame, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOthersDiffer, kTextReadBackOthersDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackOwnNotCompared, kTextReadBackOwnNotCompared, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackKeptOrNotRead, kTextReadBackKeptOrNotRead, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotHolds, kTextReadBackSnapshotHolds, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotOneDiffers, kTextReadBackSnapshotOneDiffers, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotDiffer, kTextReadBackSnapshotDiffer, 1, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotPartsDiffer, kTextReadBackSnapshotPartsDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotOwnDiffer, kTextReadBackSnapshotOwnDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotLogosDiffer, kTextReadBackSnapshotLogosDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgReadBackSnapshotOthersDiffer, kTextReadBackSnapshotOthersDiffer, 0, false},
    {kPrefixModule, LangTable::Message, kMsgRefusedFile, kTextRefusedFile, 1, false},
    {kPrefixModule, LangTable::Message, kMsgActionName, kTextActionName, 0, false},
    {kPrefixModule, LangTable::Message, kMsgActionCannotRead, kTextActionCannotRead, 0, false},
    {kPrefixModule, LangTable::Message, kMsgActionNotBackup, kTextActionNotBackup, 0, false},
    {kPrefixModule, LangTable::Message, kMsgActionCutShort, kTextActionCutShort, 0, false},
    {kPrefixModule, LangTable::Message, kMsgActionDamaged, kTextActionDamaged, 0, false},
    {kPrefixModule, LangTable::Message, kMsgActionOtherModel, kTextActionOtherModel, 1, false},
    {kPrefixModule, LangTable::Message, kMsgLeftOut, kTextLeftOut, 0, false},
    {kPrefixModule, LangTable::Message, kMsgLeftOutCertificate, kTextLeftOutCertificate, 1, false},
    {kPrefixModule, LangTable::Message, kMsgLeftOutWebContents, kTextLeftOutWebContents, 1, false},
    {kPrefixModule, LangTable::Message, kMsgLeftOutSettings, kTextLeftOutSettings, 1, false},
    {kPrefixModule, LangTable::Message, kMsgPauses, kTextPauses, 1, false},
    {kPrefixModule, LangTable::Message, kMsgHoursMinutes, kTextHoursMinutes, 2, false},
    {kPrefixModule, LangTable::Message, kMsgMinutes, kTextMinutes, 1, false},
    {kPrefixModule, LangTable::ComboItem, kComboLogoMode, {}, 0, false},
    {kPrefixModule, LangTable::ComboItem, kComboCertificate, {}, 0, false},

    {kPrefixAuthentication, LangTable::String, kStrAuthenticationTitle, {}, 0, false},
    {kPrefixLogoSelect, LangTable::String, kStrLogoSelectTitle, kTextSelectLogoFile, 0, false},
    {kPrefixLogoSelect, LangTable::Message, kMsgLogoNotSupported, kTextFileNotSupported, 0, false},
};

// The controls of each dialog template whose caption the owner's file gives.
struct RequiredCaptions {
    // Not unique: the module's prefix has two rows, one for each of its templates, so a search by
    // prefix must not stop at the first match.
    std::u16string_view prefix;
    // A view of one of the arrays above, whose lengths differ. Those arrays last as long as the
    // program, so the view stays valid. Their order has no effect on ApplyCaptions, which walks
    // its table by identifier.
    std::span<const std::int32_t> ids;
};
// Captions have no built-in English here: ApplyCaptions sets only those the file gave, so a
// control whose caption is missing keeps the text it already has.
inline constexpr RequiredCaptions kRequiredCaptions[] = {
    {kPrefixModule, kCaptionsView},
    {kPrefixModule, kCaptionsNewPassword},
    {kPrefixAuthentication, kCaptionsAuthentication},
    {kPrefixLogoSelect, kCaptionsLogoSelect},
};

// Hands out a view of the constant table; nothing is copied and the view stays valid for the whole
// run. Captions are not in it, so a check of a whole language file has to walk kRequiredCaptions
// as well.
inline std::span<const RequiredText> RequiredTexts() {
    return kRequiredTexts;
}

}  // namespace qnu::lang::texts
