/*
 * Supplies the shared steps of a comparison: the blocks to compare, the way password containers
 * are compared, and the result as text or JSON. ComparisonBlocks and ContainerComparer prepare the
 * input of the preview; ComparisonText and WriteComparison render the ChangePreview that comes out
 * of it. Both renderings use the built-in English texts.
 */
#include "compare_report.h"

#include "console.h"
#include "core_access.h"
#include "crypto/container_compare.h"
#include "platform/text.h"
#include "settings_json.h"
#include "ui/portable/safety_texts.h"

namespace qnu::qnubak {

using procedures::ChangePreview;
using procedures::Verdict;

std::vector<procedures::PreviewBlock> ComparisonBlocks(const ModuleFile& module) {
    // The object and the version number must agree; a module matching neither pair gives an empty
    // list.
    if (module.V2() && module.Version() == 2) return procedures::PreviewBlocksOf(*module.V2());
    if (module.V1() && module.Version() == 1) return procedures::PreviewBlocksOf(*module.V1());
    return {};
}

device::SameSecret ContainerComparer(const std::optional<std::string>& passPhrase) {
    if (!passPhrase) return {};
    // The lambda holds its own copy of the phrase, so the comparer stays usable after the caller's
    // optional is gone.
    return [phrase = *passPhrase](const std::string& a, const std::string& b) {
        return crypto::SameContainerContents(a, b, phrase);
    };
}

bool PassPhraseOption(const std::string& file, std::optional<std::string>* passPhrase) {
    // No option is a success that leaves the optional as it was; callers tell it from a failure by
    // the return value.
    if (file.empty()) return true;
    std::string phrase, why;
    if (!ReadPassPhrase(file, &phrase, &why)) {
        Message(file + ": " + why);
        return false;
    }
    *passPhrase = std::move(phrase);
    return true;
}

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Same:
            return "same";
        case Verdict::Differs:
            return "differs";
        case Verdict::NotCompared:
            return "not-compared";
        case Verdict::Unparsed:
            return "unparsed";
        // Leaves the switch for the last return, which also answers for a value outside the
        // enumeration.
        case Verdict::Refused:
            break;
    }
    return "refused";
}

std::string PartNameOf(procedures::BlockGroup group) {
    return WideToUtf8(ui::PartName(lang::CLangResMgr(), group));
}

std::string ComparisonText(const ChangePreview& comparison) {
    // The last argument is the number of changed settings, so none is left out of the list.
    const std::string paragraph =
        WideToUtf8(ui::PreviewParagraph(lang::CLangResMgr(), comparison, comparison.settings.size()));
    std::string out;
    std::size_t start = 0;
    // With "ab\ncd" the first pass takes 0 to 2, the second 3 to 5, and start becomes 6, which
    // ends the loop. The <= lets an empty paragraph still give one line end. Splitting first keeps
    // the line feeds out of Printable.
    while (start <= paragraph.size()) {
        const std::size_t end = std::min(paragraph.find('\n', start), paragraph.size());
        out += Printable(paragraph.substr(start, end - start)) + "\n";
        start = end + 1;
    }
    return out;
}

void WriteComparison(JsonWriter& w, const ChangePreview& comparison) {
    const lang::CLangResMgr english;
    const ui::ChangeWordTexts words = ui::ChangeWordsOf(english);
    w.Key("nothingChanges");
    w.Bool(comparison.NothingChanges());
    w.Key("allCompared");
    // Independent of "nothingChanges": it says whether every block could be judged, not what the
    // judgement was.
    w.Bool(!comparison.Any(Verdict::NotCompared) && !comparison.Any(Verdict::Unparsed) &&
           !comparison.Any(Verdict::Refused));
    w.Key("unparsed");
    w.Bool(comparison.Any(Verdict::Unparsed));
    w.Key("blocks");
    w.BeginArray();
    for (const procedures::BlockComparison& b : comparison.blocks) {
        w.BeginObject();
        w.Key("index");
        w.Number(static_cast<std::int64_t>(b.index));
        w.Key("kind");
        w.Number(b.kind);
        w.Key("subId");
        w.Number(b.subId);
        w.Key("part");
        w.String(PartNameOf(b.group));
        w.Key("verdict");
        w.String(VerdictName(b.verdict));
        w.EndObject();
    }
    w.EndArray();
    w.Key("count");
    w.Number(static_cast<std::int64_t>(comparison.settings.size()));
    w.Key("changes");
    w.BeginArray();
    // A JSON null counts as scalar too.
    auto scalar = [](const picojson::value& v) { return !v.is<picojson::object>() && !v.is<picojson::array>(); };
    for (const device::SettingChange& c : comparison.settings) {
        w.BeginObject();
        w.Key("path");
        w.String(c.path);
        w.Key("secret");
        w.Bool(c.secret);
        w.Key("removed");
        w.Bool(c.removed);
        w.Key("line");
        w.String(device::DescribeSettingChange(c, words.Words()));
        // A secret's values are never written, an object or a list only in the line, by kind and size.
        if (!c.secret) {
            // For a secret, "now" and "inFile" are absent, not null. Null in "now" marks a new
            // setting or a value that is an object or a list; "removed" and "line" tell more.
            w.Key("now");
            if (c.isNew || !scalar(c.now)) {
                w.Null();
            } else {
                // Written raw because it is JSON text already: the number 5 stays 5 and does not
                // become a string.
                w.Raw(CompactJson(c.now));
            }
            w.Key("inFile");
            if (c.removed || !scalar(c.file)) {
                w.Null();
            } else {
                w.Raw(CompactJson(c.file));
            }
        }
        w.EndObject();
    }
    w.EndArray();
}

}  // namespace qnu::qnubak
