// libFuzzer target: the command line's argument parser on any arguments (the input split at zero bytes):
// it gives a request or a usage error of one line, and throws nothing else.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The command line's own file, for its parser (in its anonymous namespace); its main renamed.
#define main LongIntCliMain
#include "../../cli/main.cpp"
#undef main

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    try {
        Parse(args);
    } catch (const UsageError& e) {
        if (e.message.empty() || e.message.find('\n') != std::string::npos) std::abort();
    }
    return 0;
}
