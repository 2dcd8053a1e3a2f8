// The command line itself: help on every command, and usage errors (exit 2,
// a message on standard error, nothing on standard output).
#include <gtest/gtest.h>

#include "bak_images.h"
#include "test_files.h"
#include "tool_runner.h"

namespace qnu::test {
namespace {

// Help must succeed for the tool, each command and the nested password commands: exit 0, the text
// on standard output and nothing on standard error.
TEST(QnubakCli, EveryCommandHasHelp) {
    struct Case {
        std::vector<std::string> args;
        std::string usage;
    };
    const Case cases[] = {
        {{"--help"}, "Usage: qnubak [OPTIONS] SUBCOMMAND"},
        {{"info", "--help"}, "Usage: qnubak info [OPTIONS] FILE"},
        {{"verify", "--help"}, "Usage: qnubak verify [OPTIONS] FILE..."},
        {{"extract", "--help"}, "Usage: qnubak extract [OPTIONS] FILE"},
        {{"diff", "--help"}, "Usage: qnubak diff [OPTIONS] A B"},
        {{"create", "--help"}, "Usage: qnubak create [OPTIONS] MANIFEST"},
        {{"suits", "--help"}, "Usage: qnubak suits [OPTIONS] FILE"},
        {{"password", "--help"}, "Usage: qnubak password [OPTIONS] SUBCOMMAND"},
        {{"password", "encrypt", "--help"}, "Usage: qnubak password encrypt [OPTIONS]"},
        {{"password", "decrypt", "--help"}, "Usage: qnubak password decrypt [OPTIONS]"},
    };
    for (const Case& c : cases) {
        // The remainder keeps the index in range: with "--help" alone, 1 % 1 is 0 and the same
        // word is shown twice; with more words it is the second.
        SCOPED_TRACE(c.args[0] + " " + c.args[1 % c.args.size()]);
        ToolResult r = RunQnubak(c.args);
        EXPECT_EQ(r.exit, 0);
        EXPECT_NE(r.out.find(c.usage), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Exit status"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

// Checks only that each member's name appears, in quotes, somewhere in the help. A member added to
// the manifest needs an entry here to be covered.
TEST(QnubakCli, CreateHelpDocumentsTheManifest) {
    ToolResult r = RunQnubak({"create", "--help"});
    for (const char* member : {"\"model\"", "\"firmware\"", "\"language\"", "\"date\"", "\"blocks\"",
                               "\"kind\"", "\"subId\"", "\"file\"", "\"json\"", "\"jsonFile\"", "\"hex\""}) {
        EXPECT_NE(r.out.find(member), std::string::npos) << member;
    }
}

TEST(QnubakCli, UsageErrorsExitWithTwo) {
    Files files;
    // A real, well-formed file, so that a case naming it can fail only through its options, not
    // through a missing or damaged input.
    const std::string bak = files.Put("a.BAK", GoldenV2().Build());
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each message is a fragment looked for in standard error. Most cases leave out or spoil one
    // thing; the kinds 0 and 256 lie just outside the range an option accepts.
    const Case cases[] = {
        {{}, "A subcommand is required"},
        {{"frobnicate"}, "frobnicate"},
        {{"info"}, "FILE is required"},
        {{"info", bak, "--colour"}, "--colour"},
        {{"verify"}, "FILE is required"},
        {{"extract", bak}, "Exactly 1 option from [--index,--kind] is required"},
        {{"extract", bak, "--index", "0", "--kind", "1"}, "2 were given"},
        {{"extract", bak, "--index", "0", "--sub-id", "1"}, "--sub-id requires --kind"},
        {{"extract", bak, "--kind", "256"}, "--kind"},
        {{"extract", bak, "--kind", "0"}, "--kind"},  // the end marker's kind
        {{"extract", bak, "--index", "x"}, "--index"},
        {{"diff", bak}, "B is required"},
        {{"create", bak}, "--output is required"},
        {{"suits", bak}, "--model is required"},
        {{"password"}, "A subcommand is required"},
        {{"password", "encrypt"}, "--pass-phrase-file is required"},
        {{"password", "rot13", "--pass-phrase-file", bak}, "rot13"},
    };
    for (const Case& c : cases) {
        std::string trace;
        // Joins all the words, because the first case has none and taking args[0] would read past
        // the end.
        for (const std::string& a : c.args) trace += a + " ";
        SCOPED_TRACE(trace);
        ToolResult r = RunQnubak(c.args);
        EXPECT_EQ(r.exit, 2);
        // Scripts that read standard output must not mistake a usage message for a result.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace qnu::test
