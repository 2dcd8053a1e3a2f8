/*
 * Takes one block out of a backup file and writes it raw or, when JSON is asked for, as a
 * pretty-printed settings document. RunExtract takes one of three paths. With an output file and
 * no JSON, a BlockCopier picks the bytes out while the open walks the data area. To standard
 * output, the file is opened and checked first and Stream then sends the block. For JSON the whole
 * block is read into memory and parsed. All three select the block through OpenAndSelect, which
 * turns a failure into a message and an exit status.
 */
#include <algorithm>
#include <optional>
#include <thread>
#include <vector>

#include "bak_access.h"
#include "bakfile/bak_file_v1.h"
#include "bakfile/bak_file_v2.h"
#include "commands.h"
#include "console.h"
#include "json_out.h"
#include "ordered_copy.h"
#include "settings_json.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

// Names the block the way the user asked for it, so a message can be worded even when no block was
// found. A negative sub-id means that none was given and is left out: kind 4 alone reads "the
// block of kind 4".
std::string Describe(const ExtractOptions& o) {
    if (o.byIndex) return "block " + std::to_string(o.index);
    std::string text = "the block of kind " + std::to_string(o.kind);
    if (o.subId >= 0) text += " and sub-id " + std::to_string(o.subId);
    return text;
}

// Copies the block to standard output: by the system's own copy where it can,
// otherwise read on several threads, or in pieces through the one handle the
// module file reads with.
bool Stream(ModuleFile& module, std::uint32_t index, const ExtractOptions& options) {
    auto failed = [&](int code) {
        Message(options.file + ": " + Describe(options) + ": " +
                (code == bak::kErrBadArgument ? std::string("the file ends before the block does")
                                              : BakCodeText(code)));
        return false;
    };
    if (options.output.empty()) {
        // Standard output takes the file's pages without their passing
        // through a buffer of ours, where the system can.
        bool unavailable = false;
        bool writeFailed = !WriteStandardOutput({});  // what stdio holds goes first
        // When the flush has already failed the send is skipped, and kErrOk leads on to the
        // writeFailed test below, so one message serves both kinds of write failure.
        const int code = writeFailed ? bak::kOk : module.SendAt(index, &unavailable, &writeFailed);
        if (code != bak::kOk) return failed(code);
        if (writeFailed) {
            Message("cannot write to standard output");
            return false;
        }
        // Only `unavailable` may lead on to the copy in pieces. That copy starts at the block's
        // first byte, so after a finished send it would write the block a second time.
        if (!unavailable) return true;
    }
    return WriteResultInPieces(options.output, [&](const PutPiece& put) {
        const BakBlockSpan span = module.Span(index);
        std::vector<BakBlockReader> readers;
        const unsigned cores = std::thread::hardware_concurrency();
        // hardware_concurrency returns 0 when the number of cores is unknown, and then
        // kCopyReaders applies as it is. Otherwise the smaller number wins, so a machine with 2
        // cores gets at most 2 readers.
        const std::size_t wanted = cores == 0 ? kCopyReaders : std::min<std::size_t>(kCopyReaders, cores);
        // A block of kCopyChunk bytes or less gets no readers and goes straight to the loop at the
        // end. When a further reader cannot be had, the copy goes on with those already made, or
        // without threads if there are none.
        while (span.m_length > kCopyChunk && readers.size() < wanted) {
            std::optional<BakBlockReader> reader = module.ReaderAgain();
            if (!reader) break;
            readers.push_back(std::move(*reader));
        }
        if (!readers.empty()) {
            int code = bak::kOk;
            // NoThread leaves the switch for the loop below, which begins at byte 0 again, so that
            // result must mean that nothing has been put yet. The two failures end the copy here,
            // because part of the block may already be in the output.
            switch (CopyOnThreads(readers, span, put, &code)) {
                case CopyEnd::Copied:
                    return true;
                case CopyEnd::ReadFailed:
                    return failed(code);
                case CopyEnd::PutFailed:
                    return false;
                case CopyEnd::NoThread:
                    break;
            }
        }
        std::vector<char> piece(kStreamPiece);
        const std::uint64_t length = span.m_length;
        // The last piece is cut to what remains: with pieces of 100 bytes and a block of 250, the
        // reads are 100, 100 and 50. A block of length 0 makes no read and no put, and counts as
        // success.
        for (std::uint64_t done = 0; done < length;) {
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(length - done, piece.size()));
            const int code = module.ReadPieceAt(index, done, piece.data(), n);
            if (code != bak::kOk) return failed(code);
            if (!put(std::string_view(piece.data(), n))) return false;
            done += n;
        }
        return true;
    });
}

// Copies the selected block's bytes to the output as the open shows the
// data area. It selects the block as the module file does, from the table
// the open has read by the time the first piece comes.
class BlockCopier final : public BakDataObserver {
public:
    BlockCopier(const ExtractOptions& options, const PutPiece& put) : m_options(options), m_put(put) {}

    // Writes the part of this piece that lies in the block, with both ranges half-open. For a
    // block at offset 100 of length 50 and a piece at 80 with 40 bytes, begin is 100 and end is
    // 120. So 20 bytes are taken from position 20 of the piece and m_copied becomes 20. The next
    // piece used must then start, once clipped, at offset 120.
    void DataPiece(const CBakFile& file, std::uint64_t offset, const std::uint8_t* bytes,
                   std::size_t count) noexcept override {
        // The open goes on delivering pieces after a failed write. They are ignored, so nothing is
        // written behind the gap.
        if (m_failed) return;
        // The selection is made once, on the first piece. m_started records that, because an empty
        // m_span is also a valid result and must not set off a new search with each piece.
        if (!m_started) {
            m_started = true;
            m_span = SpanOf(file);
        }
        if (!m_span || m_span->m_length == 0) return;
        const std::uint64_t begin = std::max(offset, m_span->m_offset);
        const std::uint64_t end = std::min(offset + count, m_span->m_offset + m_span->m_length);
        // Bytes are accepted only in order and without gaps. A piece that does not begin at the
        // next wanted byte is dropped, and if those bytes never come, Copied stays false.
        if (begin >= end || begin != m_span->m_offset + m_copied) return;
        // The method is noexcept, so an exception escaping from the put would end the process. It
        // is turned into m_failed, which RunExtract asks for after the open.
        try {
            if (!m_put(std::string_view(reinterpret_cast<const char*>(bytes) + (begin - offset),
                                        static_cast<std::size_t>(end - begin)))) {
                m_failed = true;
                return;
            }
        } catch (...) {
            m_failed = true;
            return;
        }
        m_copied += end - begin;
    }

    bool Failed() const { return m_failed; }
    // Whether exactly `span` was copied, whole.
    bool Copied(BakBlockSpan span) const {
        // The offset and length are compared as well as the count, because the copier chose its
        // block by itself. If it chose another block than the module file did, this is false even
        // when both have the same length.
        return m_span && m_span->m_offset == span.m_offset && m_span->m_length == span.m_length &&
               m_copied == span.m_length;
    }

private:
    // Must select the same block as OpenAndSelect does, since RunExtract accepts the copy only if
    // both spans agree. The first match in table order is taken.
    std::optional<BakBlockSpan> SpanOf(const CBakFile& file) const {
        if (const auto* v2 = dynamic_cast<const CBakFileV2*>(&file)) {
            const auto& table = v2->Table();
            const std::vector<BakBlockSpan> spans = v2->BlockSpans();
            // The last table entry is never offered as a block: a table of 4 entries gives the
            // indexes 0 to 2. The test is written with i + 1 because size() - 1 would wrap round
            // for an empty table.
            for (std::size_t i = 0; i + 1 < table.size(); ++i) {
                // A negative index turns into a very large unsigned number here and so matches no
                // entry. By kind, a negative sub-id accepts any sub-id.
                const bool match = m_options.byIndex
                                       ? i == static_cast<std::uint64_t>(m_options.index)
                                       : table[i].m_kind == m_options.kind &&
                                             (m_options.subId < 0 || table[i].m_subId == m_options.subId);
                if (match) return spans[i];
            }
            return std::nullopt;
        }
        if (const auto* v1 = dynamic_cast<const CBakFileV1*>(&file)) {
            // There is no table to search in this format: index 0 is the logo and index 1 the
            // settings. By kind, the two type constants are compared, and the sub-id is not looked
            // at.
            const bool logo = m_options.byIndex ? m_options.index == 0 : m_options.kind == bak::kTypeLogo;
            const bool settings =
                m_options.byIndex ? m_options.index == 1 : m_options.kind == bak::kTypePrinterSettings;
            if (logo) return v1->LogoSpan();
            if (settings) return v1->SettingsSpan();
        }
        return std::nullopt;
    }

    // Both are references, so the options and the put must outlive the copier. In RunExtract it is
    // a local of the very callback that receives the put.
    const ExtractOptions& m_options;
    const PutPiece& m_put;
    bool m_started = false;
    bool m_failed = false;
    std::optional<BakBlockSpan> m_span;
    std::uint64_t m_copied = 0;
};

// Opens the file (showing its data area to `observer`) and finds the block:
// kExitOk with `*index`, or the exit status after saying why.
int OpenAndSelect(const ExtractOptions& options, ModuleFile& module, BakDataObserver* observer,
                  std::uint32_t* selected, ByteString* block) {
    switch (OpenForCommand(options.file, &module, observer)) {
        case OpenOutcome::Open:
            break;
        case OpenOutcome::DoesNotOpen:
            return kExitNo;
        case OpenOutcome::CannotRead:
            return kExitError;
    }
    std::uint32_t index = static_cast<std::uint32_t>(options.index);
    // Both ways of selecting end in CheckAt: an index goes there directly, a kind only after Find
    // has turned it into an index. Each later step runs only while `code` is kErrOk, so the first
    // failure is the one reported.
    int code = options.byIndex ? module.CheckAt(index) : module.Find(options.kind, options.subId, &index);
    if (code == bak::kOk && !options.byIndex) code = module.CheckAt(index);
    if (code == bak::kOk && block) code = module.ReadAt(index, block);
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
        // A failed read or a damaged file is an error, status 2. The other codes, such as a block
        // marked absent, are a negative answer, status 1. In both cases `*selected` keeps its old
        // value.
        return code == bak::kErrReadFailed || code == bak::kErrDamagedFile ? kExitError : kExitNo;
    }
    *selected = index;
    return kExitOk;
}

}  // namespace

int RunExtract(const ExtractOptions& options) {
    // Checked before any output is begun, since writing over the file being read would destroy the
    // source of the block.
    if (OutputIsAnInput(options.output, {PathArgument(options.file)})) return kExitError;
    if (!options.json && !options.output.empty()) {
        // One read of the file: the block goes to the output while the open
        // checks the data area, and the output is put in place only when the
        // file opened and the block was found whole.
        int exit = kExitOk;
        // The callback can only return true or false, so the finer result travels through `exit`,
        // captured by reference.
        const bool written = WriteResultInPieces(options.output, [&](const PutPiece& put) {
            BlockCopier copier(options, put);
            ModuleFile module;
            std::uint32_t index = 0;
            exit = OpenAndSelect(options, module, &copier, &index, nullptr);
            if (exit != kExitOk) return false;
            if (copier.Failed()) return false;  // the output said why
            if (!copier.Copied(module.Span(index))) {
                Message(options.file + ": " + Describe(options) + ": the block could not be copied");
                exit = kExitError;
                return false;
            }
            return true;
        });
        // If the writing itself failed, `exit` is still kExitOk, and `written` alone turns the
        // result into an error.
        if (exit != kExitOk) return exit;
        return written ? kExitOk : kExitError;
    }
    ModuleFile module;
    std::uint32_t index = 0;
    ByteString block;
    // The block is read into memory only for JSON. Otherwise the null pointer skips the read, and
    // Stream fetches the bytes itself.
    const int exit = OpenAndSelect(options, module, nullptr, &index, options.json ? &block : nullptr);
    if (exit != kExitOk) return exit;
    if (!options.json) return Stream(module, index, options) ? kExitOk : kExitError;

    std::string_view text;
    std::string why;
    picojson::value json;
    // The || stops at the first step that fails, so `why` holds that step's reason.
    if (!SettingsCommandText(block.view(), &text, &why) || !ParseJson(text, &json, &why)) {
        Message(options.file + ": " + Describe(options) + " is not a JSON settings command: " + why);
        return kExitNo;
    }
    std::size_t replaced = 0;
    const std::string out = ValidUtf8Json(PrettyJson(json), &replaced);
    // Replaced bytes only cause a message. The document is still written, and the status can still
    // be kExitOk.
    if (replaced) {
        Message(options.file + ": " + Describe(options) + ": " + std::to_string(replaced) +
                (replaced == 1 ? " byte that is not UTF-8 is" : " bytes that are not UTF-8 are") +
                " written as \\uFFFD");
    }
    return WriteResult(options.output, out) ? kExitOk : kExitError;
}

}  // namespace qnu::qnubak
