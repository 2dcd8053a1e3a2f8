/*
 * Tells for each file whether the Restore command would accept it. Check opens one file and
 * condenses the outcome into a Verdict, which Line or Json then renders without touching the file
 * again. RunVerify goes through all files even after a bad one, collects the output and writes it
 * once at the end. The exit status is that of the worst file.
 */
#include <algorithm>

#include "bak_access.h"
#include "bak_inspect.h"
#include "commands.h"
#include "console.h"
#include "device/json_parser.h"
#include "json_out.h"
#include "procedures/file_procedures.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

// One file's answer, for either output.
struct Verdict {
    enum class Result { Ok, DoesNotOpen, Refused, CannotRead } result = Result::Ok;
    int version = 0;
    std::uint32_t blocks = 0;
    // Stays None for a file that passes; Check sets it along with each other result.
    ui::RestoreRefusal refusal = ui::RestoreRefusal::None;
    std::string detail;
    // Filled for files that do not open as well, with whatever blocks Describe found; empty only
    // if there are none or the file could not be read.
    std::vector<BlockView> blockList;
    std::vector<std::string> warnings;
};

std::string BlockLabel(const BlockView& b) {
    return "block " + std::to_string(b.index) + " (" + (b.name.empty() ? b.content : b.name) + ")";
}

// Names the first block that reaches beyond the file. With offset 1000, length 500 and a file of
// 1200 bytes, the block ends at 1500 and is reported; with offset 700 it ends at exactly 1200 and
// fits. If every block fits, the reading failed for another reason and the general sentence is
// returned.
std::string PastTheEnd(const std::vector<BlockView>& blocks, std::uint64_t fileSize) {
    for (const BlockView& b : blocks) {
        if (b.offset + b.length > fileSize)
            return BlockLabel(b) + " ends at byte " + std::to_string(b.offset + b.length) + ", past the end of the file (" +
                   std::to_string(fileSize) + " bytes)";
    }
    return "a block cannot be read in full";
}

std::string TooLarge(const std::vector<BlockView>& blocks) {
    // Applies BlockSizeRestorable to each block to find the first one to blame; the sentence after
    // the loop serves when none fails it.
    for (const BlockView& b : blocks) {
        if (!procedures::BlockSizeRestorable(static_cast<std::uint8_t>(b.kind), b.length))
            return BlockLabel(b) + " holds " + std::to_string(b.length) + " bytes of printer settings, more than the " +
                   std::to_string(device::kMaxSettingsBlockBytes) + " the restore sends";
    }
    return "a printer-settings block is too large";
}

Verdict Check(const std::u16string& path) {
    Verdict v;
    std::string why;
    ModuleFile module;
    const ModuleFile::Opened opened = module.Open(path, &why);
    // Returns before Describe, so version, blocks and warnings keep their empty defaults.
    if (opened == ModuleFile::Opened::CannotRead) {
        v.result = Verdict::Result::CannotRead;
        v.refusal = ui::RestoreRefusal::CannotRead;
        v.detail = ReadProblem(path, why);
        return v;
    }
    // Described before the branches because both need it: the refusals use the block list and the
    // file size, the failed open uses the errors. Only blocks and warnings are moved out of the
    // report, so fileSize and errors remain usable below.
    BakReport report = Describe(module);
    v.blockList = std::move(report.blocks);
    v.warnings = std::move(report.warnings);
    if (opened == ModuleFile::Opened::Yes) {
        v.version = module.Version();
        v.blocks = module.BlockCount();
        // A file that opens may still be one the Restore command stops at
        // before sending anything: the same check, the same refusal.
        switch (module.RestoreProblem()) {
            case procedures::RestoreFileProblem::None:
                break;
            case procedures::RestoreFileProblem::NotReadInFull:
                v.result = Verdict::Result::Refused;
                v.refusal = ui::RestoreRefusal::NotReadInFull;
                v.detail = PastTheEnd(v.blockList, report.fileSize);
                break;
            case procedures::RestoreFileProblem::BlockTooLarge:
                v.result = Verdict::Result::Refused;
                v.refusal = ui::RestoreRefusal::BlockTooLarge;
                v.detail = TooLarge(v.blockList);
                break;
        }
    } else {
        v.result = Verdict::Result::DoesNotOpen;
        v.refusal = ui::WhyNotOpened(module.Manager());
        v.detail = report.errors.front();
    }
    return v;
}

std::string Blocks(std::uint32_t n) {
    return std::to_string(n) + (n == 1 ? " block" : " blocks");
}

// These words appear both in the text lines and as the JSON member "result", so a change here
// alters both outputs.
const char* ResultName(Verdict::Result result) {
    switch (result) {
        case Verdict::Result::Ok:
            return "ok";
        case Verdict::Result::DoesNotOpen:
            return "does not open";
        case Verdict::Result::Refused:
            return "refused";
        case Verdict::Result::CannotRead:
            return "cannot be read";
    }
    return "";
}

// The refusal's name for JSON, where programs may test it; the text output uses RefusalSentence
// instead.
const char* RefusalName(ui::RestoreRefusal refusal) {
    switch (refusal) {
        case ui::RestoreRefusal::CannotRead:
            return "cannotRead";
        case ui::RestoreRefusal::NotBackupFile:
            return "notBackupFile";
        case ui::RestoreRefusal::CutShort:
            return "cutShort";
        case ui::RestoreRefusal::Damaged:
            return "damaged";
        case ui::RestoreRefusal::NotReadInFull:
            return "notReadInFull";
        case ui::RestoreRefusal::BlockTooLarge:
            return "blockTooLarge";
        default:
            return "";
    }
}

std::string Line(const std::string& file, const Verdict& v) {
    // A version 2 file with one block gives "ok (version 2, 1 block)".
    if (v.result == Verdict::Result::Ok)
        return file + ": ok (version " + std::to_string(v.version) + ", " + Blocks(v.blocks) + ")\n";
    return file + ": " + ResultName(v.result) + ": " + RefusalSentence(v.refusal) + " (" + v.detail + ")\n";
}

void Json(JsonWriter& w, const std::string& file, const Verdict& v) {
    const bool ok = v.result == Verdict::Result::Ok;
    w.BeginObject();
    w.Key("file");
    w.String(file);
    w.Key("result");
    w.String(ResultName(v.result));
    // Check sets the version only for files that opened, which are the ok and the refused ones;
    // for the others it would be a meaningless 0.
    w.NumberOrNull("version", ok || v.result == Verdict::Result::Refused, v.version);
    // The Restore command's refusal: which, its message and its sentence.
    w.StringOrNull("refusal", !ok, RefusalName(v.refusal));
    w.NumberOrNull("message", !ok, ui::RefusalMessageId(v.refusal));
    // Arguments are evaluated even when the flag is false, so the conditional keeps
    // RefusalSentence from being called for a file without a refusal.
    w.StringOrNull("reason", !ok, ok ? std::string() : RefusalSentence(v.refusal));
    w.StringOrNull("detail", !ok, v.detail);
    WriteBlocks(w, v.blockList);
    w.Key("warnings");
    w.BeginArray();
    for (const std::string& warning : v.warnings) w.String(warning);
    w.EndArray();
    w.EndObject();
}

}  // namespace

int RunVerify(const VerifyOptions& options) {
    int status = kExitOk;
    std::string out;
    // Started in text mode too, but finished and used only for JSON.
    JsonWriter w;
    w.BeginObject();
    w.Key("files");
    w.BeginArray();
    for (const std::string& file : options.files) {
        const Verdict v = Check(PathArgument(file));
        if (options.json) {
            Json(w, file, v);
        } else {
            out += Line(file, v);
            // In text mode warnings go to standard error, in JSON into the file's object; in
            // neither do they affect the status.
            for (const std::string& warning : v.warnings) Message(file + ": warning: " + warning);
        }
        // The order of the files does not matter: an unreadable file sets 2, and the max below
        // keeps it when a damaged file follows with 1.
        if (v.result == Verdict::Result::CannotRead) status = kExitError;
        if (v.result == Verdict::Result::DoesNotOpen || v.result == Verdict::Result::Refused)
            status = std::max(status, kExitNo);
    }
    w.EndArray();
    w.EndObject();
    if (options.json) out = w.Finish();
    if (!WriteStandardOutput(out)) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return status;
}

}  // namespace qnu::qnubak
