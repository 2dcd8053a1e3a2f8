#include <algorithm>
#include <vector>

#include "bak_access.h"
#include "commands.h"
#include "console.h"
#include "json_out.h"
#include "settings_json.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

std::string Describe(const ExtractOptions& o) {
    if (o.byIndex) return "block " + std::to_string(o.index);
    std::string text = "the block of kind " + std::to_string(o.kind);
    if (o.subId >= 0) text += " and sub-id " + std::to_string(o.subId);
    return text;
}

// Copies the block to the output in pieces, through the one handle the
// module file reads with.
bool Stream(ModuleFile& module, std::uint32_t index, const ExtractOptions& options) {
    return WriteResultInPieces(options.output, [&](const PutPiece& put) {
        std::vector<char> piece(kStreamPiece);
        const std::uint64_t length = module.EntryAt(index).length;
        for (std::uint64_t done = 0; done < length;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, piece.size()));
            const int code = module.ReadPieceAt(index, done, piece.data(), n);
            if (code != bak::kOk) {
                Message(options.file + ": " + Describe(options) + ": " +
                        (code == bak::kErrBadArgument ? std::string("the file ends before the block does")
                                                      : BakCodeText(code)));
                return false;
            }
            if (!put(std::string_view(piece.data(), n))) return false;
            done += n;
        }
        return true;
    });
}

}  // namespace

int RunExtract(const ExtractOptions& options) {
    ModuleFile module;
    switch (OpenForCommand(options.file, &module)) {
        case OpenOutcome::Open:
            break;
        case OpenOutcome::DoesNotOpen:
            return kExitNo;
        case OpenOutcome::CannotRead:
            return kExitError;
    }
    std::uint32_t index = static_cast<std::uint32_t>(options.index);
    int code = options.byIndex ? module.CheckAt(index) : module.Find(options.kind, options.subId, &index);
    if (code == bak::kOk && !options.byIndex) code = module.CheckAt(index);
    ByteString block;
    if (code == bak::kOk && options.json) code = module.ReadAt(index, &block);
    if (code != bak::kOk) {
        std::string reason;
        switch (code) {
            case bak::kErrNotSupported:
                if (options.byIndex) {
                    reason =
                        "there is no such block (the file has " + std::to_string(module.BlockCount()) + ")";
                } else if (module.Version() == 1 && options.kind != 7 && options.kind != 8) {
                    reason =
                        "there is no such block (a version-1 file takes the public type 7 or 8 as its kind)";
                } else {
                    reason = "there is no such block";
                }
                break;
            case bak::kErrContentAbsent:
                reason = "the file marks it absent";
                break;
            case bak::kErrBadArgument:
                reason = "the file ends before the block does";
                break;
            default:
                reason = BakCodeText(code);
                break;
        }
        Message(options.file + ": " + Describe(options) + ": " + reason);
        return code == bak::kErrReadFailed || code == bak::kErrDamagedFile ? kExitError : kExitNo;
    }
    if (!options.json) return Stream(module, index, options) ? kExitOk : kExitError;

    std::string_view text;
    std::string why;
    picojson::value json;
    if (!SettingsCommandText(block.view(), &text, &why) || !ParseJson(text, &json, &why)) {
        Message(options.file + ": " + Describe(options) + " is not a JSON settings command: " + why);
        return kExitNo;
    }
    std::size_t replaced = 0;
    const std::string out = ValidUtf8Json(PrettyJson(json), &replaced);
    if (replaced) {
        Message(options.file + ": " + Describe(options) + ": " + std::to_string(replaced) +
                (replaced == 1 ? " byte that is not UTF-8 is" : " bytes that are not UTF-8 are") +
                " written as \\uFFFD");
    }
    return WriteResult(options.output, out) ? kExitOk : kExitError;
}

}  // namespace qnu::qnubak
