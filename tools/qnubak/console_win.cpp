#include <fcntl.h>
#include <io.h>

#include <cstdio>
#include <string>
#include <vector>

#include "console.h"
#include "platform/text.h"

// wmain (linked with -municode): the arguments as typed, whatever the ANSI code page.
int wmain(int argc, wchar_t** argv) {
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    std::vector<std::string> args;
    args.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        std::u16string wide(reinterpret_cast<const char16_t*>(argv[i]));
        args.push_back(qnu::WideToUtf8(wide));
    }
    return qnu::qnubak::Run(args);
}
