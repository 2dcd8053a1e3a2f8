/*
 * Hands the arguments to Run unchanged and returns its status.
 */
#include <string>
#include <vector>

#include "console.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    return qnu::qnubak::Run(args);
}
