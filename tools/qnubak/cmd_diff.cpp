/*
 * Compares two backup files and reports the differences as text or as JSON. RunDiff opens both,
 * pairs their blocks with PairBlocks and lets ComparePair settle a status for each pair; the
 * resulting BlockPair list goes to TextReport or JsonReport. PairBlocks also serves the comparison
 * that runs during the opens, so both work with the same table indexes. A block that cannot be
 * read ends the run before the report is printed. Header differences are shown, but the verdict
 * and the exit status rest on the blocks alone.
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>

#include "bak_access.h"
#include "bak_inspect.h"
#include "commands.h"
#include "console.h"
#include "diff_stream.h"
#include "json_out.h"
#include "settings_json.h"
#include "tool_common.h"

namespace qnu::qnubak {

namespace {

// Longest JSON value shown on one line of the text report.
constexpr std::size_t kShownValue = 120;

// The module must stay open until the last pair is compared, because blocks are read through it on
// demand. The report is used only for the header comparison.
struct Side {
    std::string file;
    ModuleFile module;
    BakReport report;
};

// Two renderings are kept because they can differ: a CRC is a plain number in JSON but hexadecimal
// in the text report.
struct HeaderChange {
    std::string field;
    std::string jsonA, jsonB;  // as JSON values
    std::string textA, textB;  // as the text report shows them
};

// Equivalent means that the bytes differ but the JSON in them does not. It counts as no difference
// in the verdict and the exit status.
enum class Status { Same, Equivalent, Changed, OnlyA, OnlyB };

struct BlockPair {
    Status status = Status::Same;
    // Table indexes. One is empty when the block exists in the other file only; ComparePair
    // dereferences both and so needs a real pair.
    std::optional<std::uint32_t> indexA, indexB;
    ModuleFile::Entry entry;  // of A, or of B when only in B
    std::uint32_t lengthA = 0, lengthB = 0;
    std::optional<std::uint64_t> firstDifference;  // bytes that differ, not compared as JSON
    bool comparedAsJson = false;
    std::vector<JsonChange> changes;
};

// These words are part of the JSON report, so changing one changes its format. The text report
// uses them too, except for blocks found in one file only.
const char* StatusName(Status s) {
    switch (s) {
        case Status::Same:
            return "same";
        case Status::Equivalent:
            return "equivalent";
        case Status::Changed:
            return "changed";
        case Status::OnlyA:
            return "onlyA";
        case Status::OnlyB:
            return "onlyB";
    }
    return "";
}

// Both reports list the changes in the order of the calls at the end. Equal fields add nothing, so
// an empty result means equal headers.
std::vector<HeaderChange> CompareHeaders(const BakReport& a, const BakReport& b) {
    std::vector<HeaderChange> changes;
    auto number = [&](const char* field, std::uint32_t va, std::uint32_t vb, bool hex = false) {
        if (va == vb) return;
        auto shown = [&](std::uint32_t v) { return hex ? Hex32(v) : std::to_string(v); };
        changes.push_back({field, std::to_string(va), std::to_string(vb), shown(va), shown(vb)});
    };
    auto text = [&](const char* field, const std::string& va, const std::string& vb) {
        if (va == vb) return;
        changes.push_back(
            {field, JsonQuote(va), JsonQuote(vb), "\"" + Printable(va) + "\"", "\"" + Printable(vb) + "\""});
    };
    number("version", a.version, b.version);
    number("dataOffset", a.dataOffset, b.dataOffset);
    text("model", a.model, b.model);
    text("firmware", a.firmware, b.firmware);
    text("date", a.date, b.date);
    text("language", a.language, b.language);
    number("crc", a.storedCrc, b.storedCrc, true);
    return changes;
}

// Blocks are paired by what they are: kind and sub-id (version 2) or public
// type (version 1), and their rank among the blocks of that key.
using PairKey = std::pair<std::string, std::uint32_t>;

// The letters keep the two kinds of key apart, so a block known by its type never pairs with one
// known by its kind. The slash does the same for the numbers: kind 1 with sub-id 12 gives "k1/12",
// kind 11 with sub-id 2 gives "k11/2".
std::string KeyOf(const ModuleFile::Entry& e) {
    return e.kind >= 0 ? "k" + std::to_string(e.kind) + "/" + std::to_string(e.subId)
                       : "p" + std::to_string(e.publicType);
}

// Blocks with the keys k1/1, k4/2, k1/1 come out as (k1/1, 0) at index 0, (k4/2, 0) at index 1 and
// (k1/1, 1) at index 2. The rank is what tells repeated blocks apart.
std::vector<std::pair<PairKey, std::uint32_t>> Keys(const std::vector<ModuleFile::Entry>& entries) {
    std::vector<std::pair<PairKey, std::uint32_t>> keys;
    std::map<std::string, std::uint32_t> rank;
    for (std::uint32_t i = 0; i < entries.size(); ++i) {
        const ModuleFile::Entry& e = entries[i];
        // A skipped entry still takes up its index, since the index must stay the block's place in
        // the table for later reads.
        if (!e.present) continue;
        std::string key = KeyOf(e);
        keys.push_back({{key, rank[key]++}, i});
    }
    return keys;
}

// The blocks of A and B that pair up, in A's table order.
std::vector<std::pair<std::uint32_t, std::uint32_t>> PairBlocks(const std::vector<ModuleFile::Entry>& a,
                                                                const std::vector<ModuleFile::Entry>& b) {
    // Ranks make each key unique within a file, so nothing is overwritten here and a block of B
    // joins at most one pair. Order across kinds does not matter: k1/1, k4/2 against k4/2, k1/1
    // gives the pairs (0, 1) and (1, 0).
    std::map<PairKey, std::uint32_t> indexB;
    for (const auto& [key, index] : Keys(b)) indexB[key] = index;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    for (const auto& [key, index] : Keys(a)) {
        if (auto found = indexB.find(key); found != indexB.end()) pairs.push_back({index, found->second});
    }
    return pairs;
}

// "abc" against "abcd" gives 3, the length of the shorter; equal contents give no value.
std::optional<std::uint64_t> FirstDifference(const ByteString& a, const ByteString& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (a[i] != b[i]) return i;
    }
    if (a.size() != b.size()) return n;
    return std::nullopt;
}

// The text is a view, so the block must outlive the parse. The reason for a failure is dropped
// because the caller then falls back to comparing bytes.
bool JsonOf(const ByteString& block, picojson::value* json) {
    std::string_view text;
    std::string why;
    return SettingsCommandText(block.view(), &text, &why) && ParseJson(text, json, &why);
}

// Says on standard error that a block cannot be read.
void CannotRead(const Side& side, std::uint32_t index, int code) {
    Message(side.file + ": block " + std::to_string(index) + " cannot be read: " +
            (code == bak::kErrBadArgument ? std::string("the file ends before the block does")
                                          : BakCodeText(code)));
}

// The pair's status from the first byte that differs among those both blocks
// have (none: the shorter is the start of the longer).
void SetCompared(BlockPair* pair, std::optional<std::uint64_t> firstDifference) {
    // Lengths of 10 and 14 with no differing byte among the first 10 give a first difference at
    // 10.
    if (!firstDifference && pair->lengthA != pair->lengthB)
        firstDifference = std::min(pair->lengthA, pair->lengthB);
    pair->status = firstDifference ? Status::Changed : Status::Same;
    pair->firstDifference = firstDifference;
}

// Compares the two blocks piece by piece up to the first byte that differs.
// False (with a message) when a block cannot be read.
bool CompareStreamed(Side& a, Side& b, BlockPair* pair) {
    // One piece per side is held at a time, so memory use does not grow with the length of the
    // blocks.
    std::vector<std::uint8_t> pieceA(kStreamPiece), pieceB(kStreamPiece);
    const std::uint64_t common = std::min(pair->lengthA, pair->lengthB);
    for (std::uint64_t done = 0; done < common;) {
        // The last piece may be shorter. Only its n bytes may be compared, as the rest of both
        // buffers still holds the piece before.
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(common - done, kStreamPiece));
        for (auto [side, index, piece] :
             {std::tuple{&a, *pair->indexA, &pieceA}, std::tuple{&b, *pair->indexB, &pieceB}}) {
            const int code = side->module.ReadPieceAt(index, done, piece->data(), n);
            if (code != bak::kOk) {
                CannotRead(*side, index, code);
                return false;
            }
        }
        // memcmp settles the common case of equal pieces; the exact place is searched for only in
        // the piece that differs.
        if (std::memcmp(pieceA.data(), pieceB.data(), n) != 0) {
            const auto at =
                std::mismatch(pieceA.begin(), pieceA.begin() + static_cast<std::ptrdiff_t>(n), pieceB.begin())
                    .first -
                pieceA.begin();
            // The place within the piece becomes a place within the block. If pieces had 1000
            // bytes, byte 17 of the third one would be 2017.
            SetCompared(pair, done + static_cast<std::uint64_t>(at));
            return true;
        }
        done += n;
    }
    // All the bytes both blocks have are equal, so the lengths decide. A pair with an empty block
    // comes here without a read.
    SetCompared(pair, std::nullopt);
    return true;
}

// Whether the block is framed as a JSON settings command, from its first
// bytes and its length. False with `*code` 0 when it is not, or with the
// read's code.
bool Framed(Side& side, std::uint32_t index, std::uint32_t length, int* code) {
    *code = bak::kOk;
    char head[device::kCommandHeaderLength];
    // A block shorter than a command header is read only up to its own length.
    const std::size_t n = std::min<std::size_t>(length, sizeof head);
    *code = side.module.ReadPieceAt(index, 0, head, n);
    std::string why;
    return *code == bak::kOk && FramedAsSettingsCommand(std::string_view(head, n), length, &why);
}

// False (with a message) when a block cannot be read. Only blocks that are
// both JSON settings commands are read whole (their JSON is compared) when
// their bytes differ; any other pair is compared in pieces, or taken as
// `streamed` compared it while the files opened.
bool ComparePair(Side& a, Side& b, BlockPair* pair, const StreamedComparison* streamed) {
    for (auto [side, index] : {std::pair{&a, *pair->indexA}, std::pair{&b, *pair->indexB}}) {
        // Both blocks are checked before anything is compared, so a pair with an unreadable block
        // ends in an error and not in a status.
        const int code = side->module.CheckAt(index);
        if (code != bak::kOk) {
            CannotRead(*side, index, code);
            return false;
        }
    }
    int codeA = bak::kOk, codeB = bak::kOk;
    const bool framedA = Framed(a, *pair->indexA, pair->lengthA, &codeA);
    // One block that is not framed already rules out a JSON comparison, so B's head is then not
    // read and codeB stays kOk.
    const bool framedB = framedA && Framed(b, *pair->indexB, pair->lengthB, &codeB);
    for (auto [side, index, code] :
         {std::tuple{&a, *pair->indexA, codeA}, std::tuple{&b, *pair->indexB, codeB}}) {
        if (code != bak::kOk) {
            CannotRead(*side, index, code);
            return false;
        }
    }
    const auto compared = streamed ? std::optional(streamed->FirstDifference(*pair->indexA)) : std::nullopt;
    if (!framedA || !framedB) {
        if (!compared) return CompareStreamed(a, b, pair);
        SetCompared(pair, *compared);
        return true;
    }
    if (compared && !*compared && pair->lengthA == pair->lengthB) {
        pair->status = Status::Same;
        return true;
    }

    // Both blocks are framed as settings commands here, and parsing needs their complete text, so
    // they are read whole.
    ByteString bytesA, bytesB;
    for (auto [side, index, bytes] :
         {std::tuple{&a, *pair->indexA, &bytesA}, std::tuple{&b, *pair->indexB, &bytesB}}) {
        int code = side->module.ReadAt(index, bytes);
        if (code != bak::kOk) {
            CannotRead(*side, index, code);
            return false;
        }
    }
    if (bytesA == bytesB) {
        pair->status = Status::Same;
        return true;
    }
    picojson::value jsonA, jsonB;
    // Both must parse. No changes despite different bytes gives Equivalent, for instance when only
    // the white space between members differs. A pair compared this way has no first differing
    // byte.
    if (JsonOf(bytesA, &jsonA) && JsonOf(bytesB, &jsonB)) {
        pair->comparedAsJson = true;
        pair->changes = device::DiffJsonValues(jsonA, jsonB);
        pair->status = pair->changes.empty() ? Status::Equivalent : Status::Changed;
        return true;
    }
    // Framed as a command, but at least one text is not valid JSON, so the bytes are compared.
    // They are known to differ, so a first difference is always found.
    pair->status = Status::Changed;
    pair->firstDifference = FirstDifference(bytesA, bytesB);
    return true;
}

// A value as a change shows it: never an object or a list whole, a
// secret's value not at all (the caller leaves it out).
std::string Shown(const picojson::value& v) {
    return Printable(device::DescribeValue(v, true));
}

// Gives, for example, "kind 4 sub-id 2 Printer Settings", or a type number in place of kind and
// sub-id for blocks without a kind.
std::string Label(const BlockPair& p) {
    const ModuleFile::Entry& e = p.entry;
    std::string label = e.kind >= 0 ? "kind " + std::to_string(e.kind) + " sub-id " + std::to_string(e.subId)
                                    : "type " + std::to_string(e.publicType);
    return label + " " + BlockLabel(e.kind, e.subId, e.publicType);
}

// A block in one file only shows that side's length. In a pair, 120 and 150 show as "120 -> 150
// bytes" and equal lengths show once.
std::string Lengths(const BlockPair& p) {
    if (p.status == Status::OnlyB) return std::to_string(p.lengthB) + " bytes";
    if (p.status == Status::OnlyA || p.lengthA == p.lengthB) return std::to_string(p.lengthA) + " bytes";
    return std::to_string(p.lengthA) + " -> " + std::to_string(p.lengthB) + " bytes";
}

std::string TextReport(const Side& a, const Side& b, const std::vector<HeaderChange>& header,
                       const std::vector<BlockPair>& pairs) {
    std::string out = "A  " + Printable(a.file) + "\nB  " + Printable(b.file) + "\n";
    if (header.empty()) {
        out += "Header: the same\n";
    } else {
        out += "Header\n";
        for (const HeaderChange& h : header) {
            // The format takes 13 characters for names of up to 11; the longest field name,
            // dataOffset, has 10. A much longer one would be cut by snprintf.
            char field[24];
            std::snprintf(field, sizeof field, "  %-11s", h.field.c_str());
            out += field + h.textA + " -> " + h.textB + "\n";
        }
    }
    out += "Blocks\n";
    std::map<Status, int> counts;
    for (const BlockPair& p : pairs) {
        ++counts[p.status];
        const char* status = p.status == Status::OnlyA   ? "only in A"
                             : p.status == Status::OnlyB ? "only in B"
                                                         : StatusName(p.status);
        char line[64];
        // The temporary strings live until the end of the full expression, so their c_str()
        // pointers hold during the call. The first column is as wide as "equivalent", the longest
        // status.
        std::snprintf(line, sizeof line, "  %-10s  %5s %5s  ", status,
                      p.indexA ? ("A" + std::to_string(*p.indexA)).c_str() : "-",
                      p.indexB ? ("B" + std::to_string(*p.indexB)).c_str() : "-");
        out += line + Label(p) + ", " + Lengths(p);
        if (p.firstDifference) out += ", first difference at byte " + std::to_string(*p.firstDifference);
        if (p.status == Status::Equivalent) out += ", the same JSON";
        out += "\n";
        for (const JsonChange& c : p.changes) {
            std::string path = c.path.empty() ? "(the whole document)" : Printable(c.path);
            // The path of a secret is still listed, so that the change can be seen, but its values
            // are left out in all three cases.
            const bool secret = device::IsSecretPath(c.path);
            switch (c.kind) {
                case JsonChange::Kind::Added:
                    out += "      added    " + path + (secret ? "" : ": " + Shown(c.b)) + "\n";
                    break;
                case JsonChange::Kind::Removed:
                    out += "      removed  " + path + (secret ? "" : ": " + Shown(c.a)) + "\n";
                    break;
                case JsonChange::Kind::Changed:
                    out += "      changed  " + path + ": " + (secret ? "changed" : Shown(c.a) + " -> " + Shown(c.b)) +
                           "\n";
                    break;
            }
        }
    }
    if (pairs.empty()) out += "  (none in either file)\n";
    // Equivalent pairs are not counted, in line with the verdict in RunDiff. A status that did not
    // occur reads as 0, because operator[] adds it to the map.
    int differing = counts[Status::Changed] + counts[Status::OnlyA] + counts[Status::OnlyB];
    if (differing == 0) {
        out += "The contents are the same.\n";
    } else {
        out += "The contents differ: " + std::to_string(counts[Status::Changed]) + " changed, " +
               std::to_string(counts[Status::OnlyA]) + " only in A, " +
               std::to_string(counts[Status::OnlyB]) + " only in B.\n";
    }
    return out;
}

// A scalar as it is; an object or a list as null, with "<key>Shown" saying
// its kind and size.
void WriteValue(JsonWriter& w, const std::string& key, const picojson::value& v) {
    w.Key(key);
    if (!v.is<picojson::object>() && !v.is<picojson::array>()) {
        // CompactJson already yields JSON text; String would quote it a second time.
        w.Raw(CompactJson(v));
        return;
    }
    w.Null();
    // For the key "a" an object gives "a": null followed by "aShown" with its description, so a
    // reader can tell it from a real null.
    w.Key(key + "Shown");
    w.String(device::DescribeValue(v, true));
}

// The verdict is passed in from RunDiff, which also derives the exit status from it, so the two
// cannot disagree.
std::string JsonReport(const Side& a, const Side& b, const std::vector<HeaderChange>& header,
                       const std::vector<BlockPair>& pairs, bool same) {
    JsonWriter w;
    w.BeginObject();
    w.Key("a");
    w.String(a.file);
    w.Key("b");
    w.String(b.file);
    w.Key("same");
    w.Bool(same);
    w.Key("header");
    w.BeginArray();
    for (const HeaderChange& h : header) {
        w.BeginObject();
        w.Key("field");
        w.String(h.field);
        w.Key("a");
        // Raw, because CompareHeaders has already made these JSON values: quoted texts or plain
        // numbers.
        w.Raw(h.jsonA);
        w.Key("b");
        w.Raw(h.jsonB);
        w.EndObject();
    }
    w.EndArray();
    w.Key("blocks");
    w.BeginArray();
    for (const BlockPair& p : pairs) {
        const ModuleFile::Entry& e = p.entry;
        w.BeginObject();
        w.Key("status");
        w.String(StatusName(p.status));
        // The 0 from value_or only fills the argument: a missing index is written as null.
        w.NumberOrNull("indexA", p.indexA.has_value(), p.indexA.value_or(0));
        w.NumberOrNull("indexB", p.indexB.has_value(), p.indexB.value_or(0));
        w.NumberOrNull("kind", e.kind >= 0, e.kind);
        w.NumberOrNull("subId", e.subId >= 0, e.subId);
        w.NumberOrNull("publicType", e.publicType >= 0, e.publicType);
        std::string name = e.kind >= 0 ? BlockName(e.kind, e.subId) : BlockNameOfPublicType(e.publicType);
        w.StringOrNull("name", !name.empty(), name);
        w.Key("content");
        w.String(BlockContent(e.kind, e.subId, e.publicType));
        w.NumberOrNull("lengthA", p.indexA.has_value(), p.lengthA);
        w.NumberOrNull("lengthB", p.indexB.has_value(), p.lengthB);
        // Left out, and not null, when no first difference was recorded, as for equal pairs and
        // those compared as JSON.
        if (p.firstDifference)
            w.NumberOrNull("firstDifference", true, static_cast<std::int64_t>(*p.firstDifference));
        if (p.comparedAsJson) {
            w.Key("json");
            w.BeginObject();
            // All three lists are written even when empty, so an equivalent pair has a "json"
            // object with three empty arrays. The changes are gone through once per list.
            for (auto kind :
                 {JsonChange::Kind::Added, JsonChange::Kind::Removed, JsonChange::Kind::Changed}) {
                w.Key(kind == JsonChange::Kind::Added     ? "added"
                      : kind == JsonChange::Kind::Removed ? "removed"
                                                          : "changed");
                w.BeginArray();
                for (const JsonChange& c : p.changes) {
                    if (c.kind != kind) continue;
                    w.BeginObject();
                    w.Key("path");
                    w.String(c.path);
                    const bool secret = device::IsSecretPath(c.path);
                    // Tells a reader why the values are missing from this change.
                    w.Key("secret");
                    w.Bool(secret);
                    // A secret's values are never written, an object or a list only by kind and size.
                    if (secret) {
                    } else if (kind == JsonChange::Kind::Changed) {
                        WriteValue(w, "a", c.a);
                        WriteValue(w, "b", c.b);
                    } else {
                        WriteValue(w, "value", kind == JsonChange::Kind::Added ? c.b : c.a);
                    }
                    w.EndObject();
                }
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return w.Finish();
}

}  // namespace

// Returns kExitOk when the blocks match, kExitNo when they differ, and kExitError when a file or
// block cannot be read or the report cannot be written.
int RunDiff(const DiffOptions& options) {
    Side a, b;
    a.file = options.a;
    b.file = options.b;
    // The two opens check their files' CRCs at the same time, B's on a
    // thread of its own, and compare the pairs' bytes as they go; what they
    // found is said in order, A first.
    ModuleFile::Opened openedA = ModuleFile::Opened::No, openedB = ModuleFile::Opened::No;
    std::string whyA, whyB;
    StreamedComparison streamed(PairBlocks);
    auto openB = [&](BakDataObserver* observer) {
        // The result is stored before Finished is called, and Finished is called whether or not
        // the open succeeds.
        openedB = b.module.Open(PathArgument(b.file), &whyB, observer);
        streamed.Finished(1);
    };
    std::thread other;
    try {
        // The constructor throws when the system cannot start a thread. The variable then stays
        // without one, which joinable() shows, and the work goes on without the second thread.
        other = std::thread(openB, streamed.Observer(1));
    } catch (...) {
    }
    // No thread to be had: one after the other, each compare reading the pairs.
    const bool sideBySide = other.joinable();
    // A is opened on the current thread. Without a second one neither side gets an observer, since
    // the two opens then no longer run at the same time.
    openedA = a.module.Open(PathArgument(a.file), &whyA, sideBySide ? streamed.Observer(0) : nullptr);
    streamed.Finished(0);
    if (sideBySide) {
        // Must come before openedB and whyB are read and before any return, as the thread works on
        // local variables of this function through references.
        other.join();
    } else {
        openB(nullptr);
    }
    if (ReportOpen(a.file, a.module, openedA, whyA) != OpenOutcome::Open) return kExitError;
    if (ReportOpen(b.file, b.module, openedB, whyB) != OpenOutcome::Open) return kExitError;
    for (Side* side : {&a, &b}) side->report = Describe(side->module);
    std::vector<HeaderChange> header = CompareHeaders(a.report, b.report);
    // A null pointer makes ComparePair read and compare the blocks itself.
    const StreamedComparison* compared =
        streamed.Complete(a.module.Object(), b.module.Object()) ? &streamed : nullptr;

    const auto entriesA = ModuleFile::EntriesOf(*a.module.Object());
    const auto entriesB = ModuleFile::EntriesOf(*b.module.Object());
    std::map<std::uint32_t, std::uint32_t> partnerOfA;
    std::vector<bool> pairedB(entriesB.size(), false);
    for (const auto& [indexA, indexB] : PairBlocks(entriesA, entriesB)) {
        partnerOfA[indexA] = indexB;
        pairedB[indexB] = true;
    }
    std::vector<BlockPair> pairs;
    // Keys walks A's present blocks in table order, which gives the order of the reports; blocks
    // found only in B follow in their own order.
    for (const auto& [key, index] : Keys(entriesA)) {
        BlockPair p;
        p.indexA = index;
        p.entry = entriesA[index];
        p.lengthA = p.entry.length;
        if (auto found = partnerOfA.find(index); found != partnerOfA.end()) {
            p.indexB = found->second;
            p.lengthB = entriesB[found->second].length;
            // Leaves at the first unreadable block. ComparePair has already said why, and no
            // report has been printed yet.
            if (!ComparePair(a, b, &p, compared)) return kExitError;
        } else {
            p.status = Status::OnlyA;
        }
        pairs.push_back(std::move(p));
    }
    for (const auto& [key, index] : Keys(entriesB)) {
        // Already listed with its partner from A.
        if (pairedB[index]) continue;
        BlockPair p;
        p.status = Status::OnlyB;
        p.indexB = index;
        p.entry = entriesB[index];
        p.lengthB = p.entry.length;
        pairs.push_back(std::move(p));
    }
    // Equivalent pairs pass as the same. Two files without blocks give an empty list, for which
    // none_of is true, so they count as the same too.
    const bool same = std::none_of(pairs.begin(), pairs.end(), [](const BlockPair& p) {
        return p.status == Status::Changed || p.status == Status::OnlyA || p.status == Status::OnlyB;
    });
    std::string report =
        options.json ? JsonReport(a, b, header, pairs, same) : TextReport(a, b, header, pairs);
    // The report is finished before the first byte is written, so a failure in an earlier step
    // leaves standard output empty.
    if (!WriteStandardOutput(report)) {
        Message("cannot write to standard output");
        return kExitError;
    }
    return same ? kExitOk : kExitNo;
}

}  // namespace qnu::qnubak
