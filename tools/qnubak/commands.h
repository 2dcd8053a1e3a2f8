// The commands of qnubak, one function each, called by the command line in
// main.cpp once its options are parsed. Each returns the process's exit
// status (console.h) and writes its messages to standard error.
#pragma once

#include <string>
#include <vector>

namespace qnu::qnubak {

struct InfoOptions {
    std::string file;
    bool json = false;
};
int RunInfo(const InfoOptions& options);

struct VerifyOptions {
    std::vector<std::string> files;
    bool json = false;
};
int RunVerify(const VerifyOptions& options);

struct ExtractOptions {
    std::string file;
    bool byIndex = false;
    long long index = -1;
    int kind = -1;
    int subId = -1;
    std::string output;  // empty: standard output
    bool json = false;
};
int RunExtract(const ExtractOptions& options);

struct DiffOptions {
    std::string a, b;
    bool json = false;
};
int RunDiff(const DiffOptions& options);

struct PlanOptions {
    std::string file;
    std::string current;  // a printer-settings document (JSON) or a fresh backup (BAK)
    bool json = false;
    std::string passPhraseFile;  // empty: password containers compared by their text
};
int RunPlan(const PlanOptions& options);

struct DriftOptions {
    std::string golden;
    std::vector<std::string> files;
    bool json = false;
    std::string html;  // empty: no page
    std::string passPhraseFile;
};
int RunDrift(const DriftOptions& options);

struct CreateOptions {
    std::string manifest;
    std::string output;
};
int RunCreate(const CreateOptions& options);
// The manifest format, for `create --help`.
extern const char* const kManifestHelp;

struct SuitsOptions {
    std::string file;
    std::string model;
};
int RunSuits(const SuitsOptions& options);

struct PasswordOptions {
    bool encrypt = true;
    std::string passPhraseFile;
};
int RunPassword(const PasswordOptions& options);

}  // namespace qnu::qnubak
