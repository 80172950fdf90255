// longint-cli: the calculator's two commands from a terminal, a script or a pipe.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "Commands.h"
#include "Convert.h"
#include "Exception.h"
#include "LongInt.h"
#include "ResultSize.h"
#include "Usage.h"

namespace {

constexpr int kExitFailure = 1;        // out of memory, or the output could not be written
constexpr int kExitUsage = 2;          // bad arguments or input, or a result too large for memory
constexpr int kExitInterrupted = 130;  // Ctrl+C, as the shell reports a SIGINT

// A message for standard error and exit status 2.
struct UsageError {
    std::string message;
};

Method ParseMethod(const std::string& text) {
    if (text == "fast") return Method::Fast;
    if (text == "classical") return Method::Classical;
    throw UsageError{"unknown method '" + text + "' (expected fast or classical)"};
}

// The value of an option given as "--name value" or "--name=value"; advances i past it.
bool TakeOption(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
                std::string& value) {
    const std::string& arg = args[i];
    if (arg == name) {
        if (i + 1 == args.size()) throw UsageError{name + " needs a value"};
        value = args[++i];
        return true;
    }
    if (arg.rfind(name + "=", 0) == 0) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    return false;
}

bool LooksLikeOption(const std::string& arg) {
    // "-5" is a (negative) number, not an option.
    return arg.size() > 1 && arg[0] == '-' && !(arg[1] >= '0' && arg[1] <= '9');
}

int ParseInt(const std::string& text, const std::string& what) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw UsageError{what + " '" + text + "' is not a valid integer value"};
}

// The computation's context: Ctrl+C cancels it.
ComputeContext context;

// The first Ctrl+C asks the computation to stop; a second one ends the process at once.
void Interrupt(int) {
    context.Cancel();
    std::signal(SIGINT, SIG_DFL);
}

// Shows the percentage on standard error, when that is a terminal, from half a second on.
class ProgressLine {
public:
    ProgressLine() {
        if (!isatty(STDERR_FILENO)) return;
        thread_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            if (stop_.wait_for(lock, std::chrono::milliseconds(500), [this] { return done_; })) return;
            do {
                const double left = context.SecondsLeft();
                std::fprintf(stderr, "\rlongint-cli: %3d%%", static_cast<int>(context.Fraction() * 100));
                if (left >= 0)
                    std::fprintf(stderr, ", %.0f:%02.0f left\033[K", std::floor(left / 60),
                                 std::fmod(left, 60));
            } while (!stop_.wait_for(lock, std::chrono::milliseconds(250), [this] { return done_; }));
            std::fputs("\r\033[K", stderr);  // leaves the line as it found it
        });
    }
    ~ProgressLine() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        stop_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable stop_;
    bool done_ = false;
    std::thread thread_;
};

// The command's line, with progress shown and Ctrl+C heard.
std::string Compute(const std::function<std::string(ComputeContext&)>& command) {
    ProgressLine line;
    return command(context);
}

std::string RunSqrt(const std::vector<std::string>& args) {
    int value = 2;
    int places = 100;
    Method method = Method::Fast;
    bool haveValue = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string option;
        if (TakeOption(args, i, "--places", option)) {
            places = ParseInt(option, "place count");
        } else if (TakeOption(args, i, "--method", option)) {
            method = ParseMethod(option);
        } else if (LooksLikeOption(arg)) {
            throw UsageError{"unknown option '" + arg + "' for sqrt"};
        } else if (!haveValue) {
            value = ParseInt(arg, "value");
            haveValue = true;
        } else {
            throw UsageError{"unexpected argument '" + arg + "' for sqrt"};
        }
    }
    try {
        CheckRadicand(value);
        CheckSqrtFits(places, value, method);
    } catch (const ERangeError& e) {
        throw UsageError{e.what()};
    }
    return Compute([=](ComputeContext& c) { return SqrtLine(places, value, method, c); });
}

std::string RunFactorial(const std::vector<std::string>& args) {
    int n = 100;
    Method method = Method::Fast;
    bool haveN = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string option;
        if (TakeOption(args, i, "--method", option)) {
            method = ParseMethod(option);
        } else if (LooksLikeOption(arg)) {
            throw UsageError{"unknown option '" + arg + "' for factorial"};
        } else if (haveN) {
            throw UsageError{"unexpected argument '" + arg + "' for factorial"};
        } else {
            n = ParseInt(arg, "n");
            haveN = true;
        }
    }
    try {
        CheckFactorialFits(n, method);
    } catch (const ERangeError& e) {
        throw UsageError{e.what()};
    }
    return Compute([=](ComputeContext& c) { return FactorialLine(n, method, c); });
}

// Writes the line and its newline in one call, so that a long result pipes fast.
bool WriteLine(std::string line) {
    line += '\n';
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size() && std::fflush(stdout) == 0;
}

int Run(const std::vector<std::string>& args) {
    if (args.empty()) throw UsageError{"missing command: sqrt or factorial (see --help)"};
    const std::string& command = args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    for (const std::string& arg : rest) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
    }
    std::string line;
    if (command == "sqrt")
        line = RunSqrt(rest);
    else if (command == "factorial")
        line = RunFactorial(rest);
    else
        throw UsageError{"unknown command '" + command + "' (expected sqrt or factorial)"};
    if (!WriteLine(std::move(line))) {
        std::perror("longint-cli: cannot write the result");
        return kExitFailure;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    SetNegativeNotifier(
        [](const std::string& message) { std::fprintf(stderr, "longint-cli: %s\n", message.c_str()); });
    std::signal(SIGINT, Interrupt);
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "longint-cli: %s\n", e.message.c_str());
        return kExitUsage;
    } catch (const Cancelled&) {
        std::fputs("longint-cli: interrupted\n", stderr);
        return kExitInterrupted;
    } catch (const std::bad_alloc&) {
        std::fputs("longint-cli: out of memory: the result is too large for this machine\n", stderr);
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "longint-cli: %s\n", e.what());
        return kExitFailure;
    }
}
