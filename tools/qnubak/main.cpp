// qnubak: the command line of the BAK file tool. Parses the options with
// CLI11 and hands them to the command functions (commands.h).
#include <CLI/CLI.hpp>

#include <exception>
#include <new>

#include "commands.h"
#include "console.h"

namespace qnu::qnubak {

namespace {

// The meaning of the codes for the tool as a whole; each command's footer narrows it to its own
// case. ParseAndRun keeps to it by folding CLI11's own error codes into kExitError.
constexpr const char* kExitStatus =
    "Exit status: 0 success, 1 a negative answer (invalid, differs, unsuitable),\n"
    "2 usage or I/O error. Messages go to standard error.";

// CLI11 prints a footer without a line end after it.
void Footer(CLI::App* command, const std::string& text) {
    command->footer(text + "\n");
}

// Builds the command tree, parses and runs one command. Every option is bound by reference to a
// field of one of the option structs below, so parse fills the structs directly and they must live
// until the command function has been called; that is why tree, parse and dispatch share one
// function. args[0] is the program's name, so the command is looked for at args[1].
int ParseAndRun(const std::vector<std::string>& args) {
    CLI::App app{
        "Inspect, verify, extract, compare and create BAK backup files of the\n"
        "Backup/Restore module; encrypt and decrypt its password containers.",
        "qnubak"};
    // Options are -x and --name on every platform; "/path" is a path, even on
    // Windows (subcommands take this from their parent when they are added).
    app.allow_windows_style_options(false);
    // Exactly one command per call: none or two is a parse error. The dispatch at the end relies
    // on this, since it runs the first command it finds parsed.
    app.require_subcommand(1);
    app.footer(std::string(kExitStatus) + "\n");

    InfoOptions info;
    auto* infoCmd = app.add_subcommand("info", "Describe a BAK file: header texts, CRC, content table");
    infoCmd->add_option("FILE", info.file, "The BAK file")->required();
    infoCmd->add_flag("--json", info.json, "Write the description as JSON");
    Footer(infoCmd,
           "Describes damaged files too, as far as they can be read.\n"
           "Exit status: 0 the file opens as the module opens it, 1 it does not, 2 I/O error.");

    VerifyOptions verify;
    auto* verifyCmd = app.add_subcommand("verify", "Check that BAK files open as the module opens them");
    // A list, so this positional takes one or more files; required() turns an empty list into a
    // usage error.
    verifyCmd->add_option("FILE", verify.files, "The BAK files")->required();
    verifyCmd->add_flag("--json", verify.json,
                        "Write one JSON object per file (result, version, blocks, the Restore\n"
                        "command's refusal, its message id and sentence, the detail)");
    Footer(verifyCmd,
           "One line per file on standard output.\n"
           "Exit status: 0 all files open, 1 some file does not, 2 some file cannot be read.");

    ExtractOptions extract;
    auto* extractCmd = app.add_subcommand("extract", "Write one content block of a BAK file");
    extractCmd->add_option("FILE", extract.file, "The BAK file")->required();
    // The group exists only to hold the rule set by require_option(1) below: --index and --kind
    // exclude each other, and leaving out both is a usage error as well.
    auto* selection = extractCmd->add_option_group("block", "Which block (exactly one of)");
    // The pointer is kept because the dispatch asks it whether the option was given. The upper
    // bound is 2^32 - 1, the largest unsigned 32-bit index; whether the file has such a block
    // cannot be checked at this point, as no file is open yet.
    auto* indexOpt =
        selection
            ->add_option("--index", extract.index,
                         "Block index in table order (version 1: 0 logo data, 1 printer settings)")
            ->check(CLI::Range(0LL, 4294967295LL));
    // The range is wider than the kinds the help names: 9 passes the parse and reaches RunExtract,
    // while 0 and 256 end here as usage errors.
    auto* kindOpt = selection
                        ->add_option("--kind", extract.kind,
                                     "The first block of this kind: the stored kind byte 1-6 (version 2)\n"
                                     "or the public type 7 logo data, 8 printer settings (version 1)")
                        ->check(CLI::Range(1, 255));
    selection->require_option(1);
    // Because this needs --kind, and the group allows only one selector, --sub-id together with
    // --index cannot pass the parse. 0 is a sub-id like others, so "any" has to be a value outside
    // the byte range, -1.
    extractCmd->add_option("--sub-id", extract.subId, "With --kind: only a block of this sub-id (-1 any)")
        ->needs(kindOpt)
        ->check(CLI::Range(-1, 255));
    // Not required, unlike the output of create. An empty output name is what WriteResult and
    // WriteResultInPieces take as standard output.
    extractCmd->add_option("-o,--output", extract.output, "Write to this file (default: standard output)");
    extractCmd->add_flag("--json", extract.json,
                         "The block is a JSON settings command (function 0x32): write its JSON text, "
                         "pretty-printed");
    Footer(extractCmd,
           "Without --json the block's bytes are written exactly as stored.\n"
           "Exit status: 0 written, 1 the file does not open or has no such block (or, with --json,\n"
           "the block is not a JSON settings command), 2 usage or I/O error.");

    DiffOptions diff;
    auto* diffCmd = app.add_subcommand("diff", "Compare two BAK files: header, table, block by block");
    // CLI11 fills positionals in the order they are added, so A must be added before B; swapping
    // the two lines would swap the sides of the comparison.
    diffCmd->add_option("A", diff.a, "The first BAK file")->required();
    diffCmd->add_option("B", diff.b, "The second BAK file")->required();
    diffCmd->add_flag("--json", diff.json, "Write the comparison as JSON");
    Footer(
        diffCmd,
        "Blocks are paired by kind and sub-id, in table order (the second certificate of A with the\n"
        "second of B); version-1 blocks by public type. JSON settings blocks are compared member by\n"
        "member: added, removed and changed values by path (\"Setting/NwDevInfo/AdminId\", array\n"
        "elements as \"[i]\"); blocks whose JSON is equal are equivalent even when their bytes differ.\n"
        "Header fields (the backup date among them) are shown but do not decide the result.\n"
        "Exit status: 0 the contents are the same, 1 they differ, 2 a file does not open or cannot be read.");

    PlanOptions plan;
    auto* planCmd =
        app.add_subcommand("plan", "Which settings would restoring a BAK file change on a printer?");
    // FILE comes before CURRENT on the command line for the same reason: the order of these two
    // calls decides which document counts as the new one.
    planCmd->add_option("FILE", plan.file, "The BAK file")->required();
    planCmd->add_option("CURRENT", plan.current,
                        "What the printer holds now: its printer-settings document (JSON), for example\n"
                        "one written by the screen's JSON export, or a fresh backup of it (a BAK file)")
        ->required();
    planCmd->add_flag("--json", plan.json, "Write the comparison as JSON");
    planCmd->add_option("--pass-phrase-file", plan.passPhraseFile,
                        "Compare password containers by what they hold, opened with the pass phrase in\n"
                        "the first line of this file (without it, by their text: a new salt reads as changed)");
    Footer(planCmd,
           "Every block of FILE is accounted for, as the Restore command's question does: compared (JSON\n"
           "settings path by path, other blocks as bytes with the same block of a BAK file CURRENT), \"sent\n"
           "as it is, not compared\", or \"cannot be read: this file will be refused\". One line\n"
           "\"path: now \u2192 in the file\" per JSON setting that changes; members only CURRENT holds stay.\n"
           "Secrets show only as \"changed\", objects and lists by kind and size. Key order, white space\n"
           "and number spelling are not changes.\n"
           "Exit status: 0 every block compared and nothing changes, 1 otherwise (a block that does not\n"
           "parse included), 2 a file does not open or read.");

    DriftOptions drift;
    auto* driftCmd = app.add_subcommand("drift", "Which backups differ from a golden file, and how?");
    // Must be added before FILE: the first positional goes to GOLDEN, and the list after it takes
    // the rest. With "drift g.bak a.bak b.bak", golden is g.bak and files holds a.bak and b.bak.
    driftCmd->add_option("GOLDEN", drift.golden, "The golden BAK file: the settings every printer should hold")
        ->required();
    driftCmd->add_option("FILE", drift.files, "Backups of the printers (BAK files)")->required();
    driftCmd->add_flag("--json", drift.json, "Write the comparison as JSON");
    driftCmd->add_option("--html", drift.html, "Also write the report as one self-contained HTML page");
    driftCmd->add_option("--pass-phrase-file", drift.passPhraseFile,
                         "Compare password containers by what they hold (as plan --pass-phrase-file)");
    Footer(driftCmd,
           "Each FILE is compared as the Restore command's question compares a file with a printer:\n"
           "what restoring GOLDEN onto the printer FILE was taken of would change, every block of GOLDEN\n"
           "accounted for (\"path: in FILE \u2192 in GOLDEN\"; secrets only \"changed\"). Then a summary:\n"
           "how many differ, and the most common difference.\n"
           "Exit status: 0 every FILE holds what GOLDEN holds, 1 some differ or do not open, 2 GOLDEN does\n"
           "not open or a usage or I/O error.");

    CreateOptions create;
    auto* createCmd = app.add_subcommand("create", "Write a version-2 BAK file from a JSON manifest");
    createCmd->add_option("MANIFEST", create.manifest, "The manifest (JSON)")->required();
    // Required here, so a call without an output name ends as a usage error before RunCreate is
    // reached.
    createCmd->add_option("-o,--output", create.output, "The BAK file to write")->required();
    Footer(createCmd, kManifestHelp);

    SuitsOptions suits;
    auto* suitsCmd =
        app.add_subcommand("suits", "Would the restore accept the file for a printer of this model?");
    suitsCmd->add_option("FILE", suits.file, "The BAK file")->required();
    suitsCmd->add_option("--model", suits.model, "The printer's model name")->required();
    Footer(suitsCmd,
           "The restore accepts a file whose name ends in .BAK (any case), that opens, and whose model\n"
           "suits the printer: the model compatibility rule, or the printer model begins with the\n"
           "file's model.\n"
           "Exit status: 0 suitable, 1 not suitable, 2 usage or I/O error.");

    // One struct serves both encrypt and decrypt, and both bind --pass-phrase-file to the same
    // field. That works because require_subcommand(1) lets only one of them be parsed in a call.
    PasswordOptions password;
    auto* passwordCmd = app.add_subcommand(
        "password",
        "Encrypt or decrypt a password container (Base64 text, as the settings document holds it)");
    passwordCmd->require_subcommand(1);
    const char* passPhraseHelp =
        "File whose first line (without its line end, LF or CR LF) is the pass phrase";
    auto* encryptCmd =
        passwordCmd->add_subcommand("encrypt", "Standard input (bytes, exactly) to a container");
    encryptCmd->add_option("--pass-phrase-file", password.passPhraseFile, passPhraseHelp)->required();
    Footer(encryptCmd,
           "Prints the container's Base64 text and a line end.\n"
           "Exit status: 0 encrypted, 2 usage or I/O error (the pass phrase file among them).");
    auto* decryptCmd = passwordCmd->add_subcommand(
        "decrypt", "A container (Base64 text on standard input) to its plaintext");
    decryptCmd->add_option("--pass-phrase-file", password.passPhraseFile, passPhraseHelp)->required();
    Footer(decryptCmd,
           "White space around the Base64 text is ignored; the plaintext bytes are written exactly.\n"
           "Exit status: 0 decrypted, 1 wrong pass phrase or damaged container (nothing is written),\n"
           "2 usage or I/O error.");
    Footer(passwordCmd,
           "The container is the salted format of `openssl enc -aes-256-cbc -md md5 -a`; the pass phrase\n"
           "file is read as `-pass file:F` reads it, except that a CR before the LF also ends the line.\n"
           "The module's pass phrases are 44 characters of the Base64 alphabet; others are refused.\n"
           "Exit status: 0 success, 1 the container does not decrypt, 2 usage or I/O error.");

    // CLI11 reports an unknown command as a missing one; name it instead.
    auto unknown = [&](CLI::App* parent, std::size_t at) {
        if (args.size() <= at || args[at].empty() || args[at][0] == '-') return false;
        // The empty filter matters: get_subcommands({}) gives all commands defined on the parent,
        // while get_subcommands() without an argument gives those already parsed, which before the
        // parse is none.
        for (const CLI::App* sub : parent->get_subcommands({})) {
            if (sub->get_name() == args[at]) return false;
        }
        // Built from the tree itself, so a new command appears in the message without a change
        // here; under password the list reads "encrypt, decrypt".
        std::string names;
        for (const CLI::App* sub : parent->get_subcommands({}))
            names += (names.empty() ? "" : ", ") + sub->get_name();
        Message("unknown command \"" + args[at] + "\" (the commands are " + names +
                ")\nRun with --help for more information.");
        return true;
    };
    // Has to come before app.parse, which would otherwise report first. "qnubak inof" stops here,
    // because "inof" matches no command name.
    if (unknown(&app, 1)) return kExitError;
    // The second level is checked only below password, the one command with commands of its own.
    // The size test guards args[1]; the lambda guards args[2] itself.
    if (args.size() > 1 && args[1] == "password" && unknown(passwordCmd, 2)) return kExitError;

    // The pointers refer to the strings in args, which the caller keeps alive and unchanged during
    // the parse.
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        // Asking for help also arrives as a ParseError, with code 0: exit prints the help and the
        // result is success. For real errors exit prints the message and returns CLI11's own
        // number, for example 105 for a value outside a Range; that is replaced so that scripts
        // see only the documented codes.
        int code = app.exit(e);
        return code == 0 ? kExitOk : kExitError;
    }

    // After a successful parse exactly one of these is true, so the order of the tests does not
    // matter. Each command function's return value becomes the exit status unchanged.
    if (infoCmd->parsed()) return RunInfo(info);
    if (verifyCmd->parsed()) return RunVerify(verify);
    if (extractCmd->parsed()) {
        // The value alone cannot tell which selector was used, because 0 is a valid index; the
        // count of the option can.
        extract.byIndex = indexOpt->count() > 0;
        return RunExtract(extract);
    }
    if (diffCmd->parsed()) return RunDiff(diff);
    if (planCmd->parsed()) return RunPlan(plan);
    if (driftCmd->parsed()) return RunDrift(drift);
    if (createCmd->parsed()) return RunCreate(create);
    if (suitsCmd->parsed()) return RunSuits(suits);
    if (passwordCmd->parsed()) {
        // False means decrypt: password requires one of its two commands, so if encrypt was not
        // parsed, decrypt was.
        password.encrypt = encryptCmd->parsed();
        return RunPassword(password);
    }
    // Reached only if a command is added to the tree without a branch above; it then ends as an
    // error rather than as success.
    return kExitError;
}

}  // namespace

// Turns exceptions from building the tree, parsing or running a command into a message and
// kExitError. bad_alloc must be caught before std::exception, its base class, or its own message
// would never show. CLI11's errors about a badly built tree, such as an option name added twice,
// are not ParseErrors, so they pass the catch in ParseAndRun and are reported here as internal
// errors.
int Run(const std::vector<std::string>& args) {
    try {
        return ParseAndRun(args);
    } catch (const std::bad_alloc&) {
        Message("out of memory");
    } catch (const std::exception& e) {
        Message(std::string("internal error: ") + e.what());
    } catch (...) {
        Message("internal error");
    }
    return kExitError;
}

}  // namespace qnu::qnubak
