// longint-cli: the calculator's commands from a terminal, a script or a pipe.
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "Commands.h"
#include "Output.h"
#include "Progress.h"
#include "Signals.h"
#include "Expression.h"
#include "LargePages.h"
#include "Pipeline.h"
#include "Convert.h"
#include "Exception.h"
#include "LongInt.h"
#include "ResultSize.h"
#include "StatusText.h"
#include "Usage.h"
#include "Verify.h"

using engine::ComputeContext;
using engine::Cancelled;

namespace {

constexpr int kExitFailure = 1;        // out of memory, or the output could not be written
constexpr int kExitUsage = 2;          // bad arguments or input, or a result refused as too large or too slow
constexpr int kExitWrongResult = 3;    // --verify found the result wrong
// 128 + the signal that stopped the command, as the shell reports a process a signal ended:
// 130 for Ctrl+C (SIGINT), 143 for SIGTERM, 129 for SIGHUP.
int ExitStatusOfStop() { return 128 + (StopSignal() != 0 ? StopSignal() : SIGINT); }

// A message for standard error and exit status 2.
struct UsageError {
    std::string message;
};

// What the arguments ask for.
struct Request {
    enum class Command { Sqrt, Factorial, Root, Eval };
    Command command = Command::Sqrt;
    std::int64_t places = 100;
    std::string value = "2";  // the radicand or n: an integer or an expression's text; "-" reads standard input
    std::uint64_t degree = 2;  // the root's K
    Method method = Method::Fast;
    bool verify = false;
    bool help = false;
    std::string output;  // --output FILE; empty for standard output
};

Method ParseMethod(const std::string& text) {
    if (text == "fast") return Method::Fast;
    if (text == "classical") return Method::Classical;
    throw UsageError{"unknown method " + QuoteForMessage(text) + " (expected fast or classical)"};
}

int ParseInt(const std::string& text, const std::string& what) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw UsageError{what + " " + QuoteForMessage(text) + " is not a valid integer value"};
}

// A place count: a 32-bit integer as ParseInt takes it, or a larger whole number of up to 18 digits
// (leading zeros aside) for the fast method's long roots.
std::int64_t ParsePlaces(const std::string& text) {
    if (const auto value = TryStrToInt(text)) return *value;
    const std::size_t first = std::min(text.find_first_not_of('0'), text.size());
    if (!text.empty() && text.size() - first <= 18 &&
        std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::stoll(text.substr(first));
    return ParseInt(text, "place count");
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// "--name" or "-x"; any other argument ("-5", "- 5", "-.", "-(2)", "-") is a value.
bool LooksLikeOption(const std::string& arg) {
    if (arg.size() > 2 && arg.compare(0, 2, "--") == 0) return true;
    return arg.size() > 1 && arg[0] == '-' &&
           ((arg[1] >= 'a' && arg[1] <= 'z') || (arg[1] >= 'A' && arg[1] <= 'Z'));
}

// The command's arguments one at a time: options with their values, then the one
// positional argument; each option at most once.
class ArgumentReader {
public:
    ArgumentReader(const std::vector<std::string>& args, std::string command)
        : args_(args), command_(std::move(command)) {}

    // The value of the option given as "--name value" or "--name=value" at the current argument.
    bool TakeOption(const std::string& name, std::string& value) {
        const std::string& arg = args_[i_];
        if (arg == name) {
            if (i_ + 1 == args_.size()) throw UsageError{name + " needs a value"};
            value = args_[++i_];
        } else if (arg.rfind(name + "=", 0) == 0) {
            value = arg.substr(name.size() + 1);
        } else {
            return false;
        }
        Once(name);
        return true;
    }
    bool TakeFlag(const std::string& name) {
        const std::string& arg = args_[i_];
        if (arg.rfind(name + "=", 0) == 0) throw UsageError{name + " takes no value"};
        if (arg != name) return false;
        Once(name);
        return true;
    }

    // Runs `option` on each argument while options may come; it returns whether it took
    // the argument. Other arguments go to `positional`, at most `most` of them.
    void Read(Request& request, const std::function<bool(ArgumentReader&)>& option,
              const std::function<void(const std::string&)>& positional, std::size_t most = 1) {
        bool optionsEnded = false;
        std::size_t positionals = 0;
        for (i_ = 0; i_ < args_.size(); ++i_) {
            const std::string& arg = args_[i_];
            if (!optionsEnded) {
                if (arg == "--") {
                    optionsEnded = true;
                    continue;
                }
                if (IsHelp(arg)) {
                    request.help = true;
                    continue;
                }
                if (option(*this)) continue;
                if (LooksLikeOption(arg))
                    throw UsageError{"unknown option " + QuoteForMessage(arg) + " for " + command_};
            }
            if (positionals == most)
                throw UsageError{"unexpected argument " + QuoteForMessage(arg) + " for " + command_};
            positional(arg);
            ++positionals;
        }
    }

private:
    void Once(const std::string& name) {
        if (!seen_.insert(name).second) throw UsageError{name + " given twice"};
    }

    const std::vector<std::string>& args_;
    std::string command_;
    std::size_t i_ = 0;
    std::set<std::string> seen_;
};

// The root's degree K: a whole number from 1 up.
std::uint64_t ParseDegree(const std::string& text) {
    const std::optional<std::string> number = WholeNumber(text);
    if (!number) throw UsageError{"the degree " + QuoteForMessage(text) + " is not a valid integer value"};
    if ((*number)[0] == '-' || *number == "0") throw UsageError{"the degree K must be 1 or more"};
    if (number->size() > 18) throw UsageError{"the degree " + QuoteForMessage(text) + " is too large"};
    return std::stoull(*number);
}

Request Parse(const std::vector<std::string>& args) {
    Request request;
    if (args.empty()) throw UsageError{"missing command: sqrt, root, factorial or eval (see --help)"};
    if (IsHelp(args[0])) {
        request.help = true;
        return request;
    }
    const std::string& command = args[0];
    using Command = Request::Command;
    if (command == "sqrt") {
        request.command = Command::Sqrt;
    } else if (command == "root") {
        request.command = Command::Root;
        request.value.clear();
    } else if (command == "factorial") {
        request.command = Command::Factorial;
        request.value = "100";
    } else if (command == "eval") {
        request.command = Command::Eval;
        request.value.clear();
    } else {
        throw UsageError{"unknown command " + QuoteForMessage(command) +
                         " (expected sqrt, root, factorial or eval)"};
    }
    const bool withPlaces = request.command == Command::Sqrt || request.command == Command::Root;
    const bool withMethod = request.command == Command::Sqrt || request.command == Command::Factorial;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    std::vector<std::string> positionals;
    ArgumentReader(rest, command)
        .Read(
            request,
            [&](ArgumentReader& reader) {
                std::string value;
                if (withPlaces && reader.TakeOption("--places", value)) {
                    request.places = ParsePlaces(value);
                } else if (withMethod && reader.TakeOption("--method", value)) {
                    request.method = ParseMethod(value);
                } else if (reader.TakeFlag("--verify")) {
                    request.verify = true;
                } else if (reader.TakeOption("--output", value)) {
                    if (value.empty()) throw UsageError{"--output needs a file name"};
                    request.output = value;
                } else {
                    return false;
                }
                return true;
            },
            [&](const std::string& arg) { positionals.push_back(arg); },
            request.command == Command::Eval ? rest.size() : request.command == Command::Root ? 2 : 1);
    switch (request.command) {
        case Command::Sqrt:
            if (!positionals.empty()) request.value = positionals[0];
            break;
        case Command::Factorial:
            if (!positionals.empty()) request.value = positionals[0];
            // A whole number past 32 bits is refused by its result's size once the command starts.
            if (!IsPositivePast32Bits(request.value)) ParseInt(request.value, "n");
            break;
        case Command::Root:
            if (positionals.size() < 2 && !request.help) throw UsageError{"root needs K and VALUE (root 3 2)"};
            if (!positionals.empty()) request.degree = ParseDegree(positionals[0]);
            if (positionals.size() == 2) request.value = positionals[1];
            break;
        case Command::Eval:
            for (const std::string& word : positionals) request.value += (request.value.empty() ? "" : " ") + word;
            if (request.value.empty() && !request.help) throw UsageError{"eval needs an expression (eval 2^100)"};
            break;
    }
    const std::optional<int> small = TryStrToInt(request.value);
    if (request.method == Method::Classical && request.command == Command::Sqrt && !small)
        throw UsageError{"--method classical takes a 32-bit VALUE"};
    if (request.method == Method::Classical && request.places > std::numeric_limits<int>::max())
        throw UsageError{"--method classical takes a 32-bit place count"};
    try {
        if (request.command == Command::Sqrt && small) CheckRadicand(*small);
        // Beside --help, a value that does not parse is reported rather than the help shown; one not
        // given yet (eval --help, root 3 -h) is not.
        if (request.help && request.command != Command::Factorial && !small && request.value != "-" &&
            !request.value.empty())
            Expression{request.value};
    } catch (const ERangeError& e) {
        throw UsageError{e.what()};
    } catch (const ESyntaxError& e) {
        throw UsageError{e.what()};
    }
    return request;
}

// The computation's context: Ctrl+C, SIGTERM and SIGHUP cancel it, and stop the writing of the result.
ComputeContext context(CommandOptions());

// Runs work under the context, with progress shown and the stop signals heard.
template <typename Work>
auto Compute(const Work& work) {
    ProgressLine line(context);
    return work(context);
}

// The least stack the commands run in: the engine keeps its large arrays off the
// stack, and its deepest recursion (the half-gcd, the Newton steps) stays well below.
constexpr rlim_t kLeastStack = 64 * 1024;

void RefuseASmallStack() {
    rlimit stack{};
    if (getrlimit(RLIMIT_STACK, &stack) != 0 || stack.rlim_cur == RLIM_INFINITY || stack.rlim_cur >= kLeastStack)
        return;
    throw UsageError{"the stack limit (ulimit -s) is " + std::to_string(stack.rlim_cur / 1024) +
                     " KiB; the commands need at least " + std::to_string(kLeastStack / 1024) + " KiB"};
}

// All of standard input, read straight into the text between checks for Ctrl+C; a file's
// size is known ahead, so its text is allocated once, and a pipe's doubles as it fills.
std::string ReadStandardInput() {
    constexpr std::size_t kPiece = std::size_t{1} << 20;
    struct stat status {};
    const bool file = fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
    std::string text;
    text.reserve(file ? static_cast<std::size_t>(status.st_size) + 1 : kPiece);
    AdviseHugePages(text.data(), text.capacity());
    text.resize(text.capacity());
    std::size_t size = 0;
    for (;;) {
        if (context.IsCancelled()) throw Cancelled();
        if (size == text.size()) text.resize(2 * size);
        const ssize_t count = read(STDIN_FILENO, text.data() + size, std::min(kPiece, text.size() - size));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw UsageError{std::string("cannot read standard input: ") + std::strerror(errno)};
        if (count == 0) break;
        size += static_cast<std::size_t>(count);
    }
    text.resize(size);
    // A byte order mark, as some editors begin a UTF-8 file, is no part of the value.
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);
    return text;
}

// What is typed or pasted on a terminal, up to Ctrl+D. The terminal's own line editing
// holds at most 4,095 characters a line and drops the rest of a pasted million-digit
// number, so the line discipline is switched off while reading: the characters are
// taken as they come and echoed here, Backspace erases a character, Ctrl+W a word and
// Ctrl+U the row (the terminal's own keys for them), Ctrl+D (or Enter on an empty line
// after the text) ends, Ctrl+C interrupts. The terminal is left as it was.
std::string ReadTerminal() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return ReadStandardInput();
    termios raw = saved;
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) != 0) return ReadStandardInput();
    // The terminal as it was, and the cursor on a row of its own for what follows.
    struct Restore {
        const termios& saved;
        bool midRow = false;  // the last character echoed was not a newline
        ~Restore() {
            tcsetattr(STDIN_FILENO, TCSANOW, &saved);
            if (midRow) std::fputs("\n", stderr);
        }
    } restore{saved};
    std::string text;
    std::fputs("longint-cli: type or paste the value, then Enter on an empty line or Ctrl+D\n", stderr);
    std::vector<char> buffer(1 << 16);  // off the stack: the commands run in a stack of 64 KiB
    for (;;) {
        if (context.IsCancelled()) throw Cancelled();
        const ssize_t count = read(STDIN_FILENO, buffer.data(), buffer.size());
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) throw UsageError{std::string("cannot read standard input: ") + std::strerror(errno)};
        std::string echo;
        bool end = count == 0;
        for (ssize_t i = 0; i < count && !end; ++i) {
            const char c = buffer[i];
            if (c == saved.c_cc[VEOF]) {
                end = true;
            } else if (c == '\x7f' || c == '\b') {
                if (!text.empty() && text.back() != '\n') {
                    text.pop_back();
                    echo += "\b \b";
                }
            } else if (c == saved.c_cc[VKILL] || c == saved.c_cc[VWERASE]) {
                // Ctrl+U erases the row typed so far, Ctrl+W its last word and the blanks after it.
                const auto rowStart = text.find_last_of('\n');
                const std::size_t start = rowStart == std::string::npos ? 0 : rowStart + 1;
                std::size_t keep = start;
                if (c == saved.c_cc[VWERASE]) {
                    const auto blankBefore = [&](std::size_t at) {
                        return text[at - 1] == ' ' || text[at - 1] == '\t';
                    };
                    keep = text.size();
                    while (keep > start && blankBefore(keep)) --keep;
                    while (keep > start && !blankBefore(keep)) --keep;
                }
                for (std::size_t erased = text.size() - keep; erased > 0; --erased) echo += "\b \b";
                text.resize(keep);
            } else if (c == '\r' || c == '\n') {
                end = !text.empty() && text.back() == '\n';
                text += '\n';
                echo += "\r\n";
            } else {
                text += c;
                echo += c;
            }
        }
        restore.midRow = !text.empty() && text.back() != '\n';
        if (!echo.empty() && write(STDERR_FILENO, echo.data(), echo.size()) < 0) {
            // the echo is a courtesy: a terminal that takes none still gets the value read
        }
        if (end) return text;
    }
}

// The command's plan, its inputs checked: every command runs through the same pipeline.
CommandPlan MakePlan(Request& request) {
    using Command = Request::Command;
    switch (request.command) {
        case Command::Sqrt:
            if (const auto small = TryStrToInt(request.value))
                return SqrtPlan(request.places, *small, request.method, request.verify, LineText::Streamed);
            return RootPlan(request.places, 2, std::move(request.value), request.verify);
        case Command::Root:
            return RootPlan(request.places, request.degree, std::move(request.value), request.verify);
        case Command::Factorial:
            if (const double digits = HugeCountDigits(request.value, CountOf::kFactorial); digits > 0)
                throw ERangeError("The result would be " + DigitCountText(digits) +
                                  " digits long; factorial takes n up to " + Grouped(2147483647) + ".");
            return FactorialPlan(StrToInt(request.value), request.method, request.verify);
        case Command::Eval:
            return EvalPlan(std::move(request.value), request.verify);
    }
    throw UsageError{"unknown command"};
}

// Writes the line and its newline to `out` a piece at a time, straight from its limbs,
// with the progress shown unless the line itself goes to the terminal; false when a
// stop came first.
bool WriteLine(const ResultLine& line, Output& out, bool toTerminal) {
    std::optional<ProgressLine> progress;
    if (!toTerminal) progress.emplace(context);
    const std::size_t size = line.Size();
    std::size_t sent = 0;
    try {
        return line.Write(
            [&](std::string_view piece) {
                sent += piece.size();
                return out.Write(piece, sent == size);
            },
            context);
    } catch (const Cancelled&) {
        return false;
    }
}

int Run(const std::vector<std::string>& args) {
    Request request = Parse(args);
    if (request.help) {
        Output out(STDOUT_FILENO, context);
        if (!out.Write(kUsage)) throw Cancelled();
        out.Close();
        return 0;
    }
    RefuseASmallStack();
    // A file that cannot be made is reported before any work.
    std::optional<TargetFile> file;
    if (!request.output.empty()) file.emplace(request.output);
    Output out(file ? file->Descriptor() : STDOUT_FILENO, context,
               file ? QuoteForMessage(request.output) : "standard output");
    if (request.value == "-") request.value = isatty(STDIN_FILENO) ? ReadTerminal() : ReadStandardInput();
    CommandResult result;
    try {
        const CommandPlan plan = MakePlan(request);
        RefuseIfTooLarge(plan, LineText::Streamed);
        result = Compute([&](ComputeContext& c) { return RunPlan(plan, c); });
    } catch (const EResultCheckFailed& e) {
        std::fprintf(stderr,
                     "longint-cli: verification failed: %s. This is a bug or a hardware fault; "
                     "the result is not printed.\n",
                     e.Report().c_str());
        return kExitWrongResult;
    } catch (const ERangeError& e) {
        throw UsageError{e.what()};
    } catch (const ESyntaxError& e) {
        throw UsageError{e.what()};
    } catch (const EMathError& e) {
        throw UsageError{e.what()};
    }
    if (!result.checked.empty()) std::fprintf(stderr, "longint-cli: verified: %s\n", result.checked.c_str());
    if (!WriteLine(result.line, out, isatty(file ? file->Descriptor() : STDOUT_FILENO) == 1)) {
        if (file) {
            std::fprintf(stderr, "longint-cli: %s: %s is left as it was\n", StopWord(StopSignal()).c_str(),
                         QuoteForMessage(request.output).c_str());
            return ExitStatusOfStop();
        }
        if (out.Written() == 0) throw Cancelled();
        // On a terminal the digits may fill the row: the message starts a row of its own.
        std::fprintf(stderr, "%slongint-cli: %s: the line written is cut short and has no final newline\n",
                     isatty(STDERR_FILENO) ? "\n" : "", StopWord(StopSignal()).c_str());
        return ExitStatusOfStop();
    }
    if (file)
        file->Commit();
    else
        out.Close();
    return 0;
}

bool IsOutOfMemory(const std::system_error& e) {
    return e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory;
}

}  // namespace

int main(int argc, char** argv) {
    UseOneAllocatorArena();
    SetNegativeNotifier(
        [](const std::string& message) { std::fprintf(stderr, "longint-cli: %s\n", message.c_str()); });
    ListenForStopSignals(context);
    constexpr char kOutOfMemory[] = "longint-cli: out of memory: the result is too large for this machine\n";
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError& e) {
        std::fprintf(stderr, "longint-cli: %s\n", e.message.c_str());
        return kExitUsage;
    } catch (const Cancelled&) {
        std::fprintf(stderr, "longint-cli: %s\n", StopWord(StopSignal()).c_str());
        return ExitStatusOfStop();
    } catch (const WriteError& e) {
        std::fprintf(stderr, "longint-cli: cannot write to %s: %s%s\n", e.where.c_str(),
                     std::strerror(e.error), e.note.empty() ? "" : (" (" + e.note + ")").c_str());
        return kExitFailure;
    } catch (const std::bad_alloc&) {
        std::fputs(kOutOfMemory, stderr);
        return kExitFailure;
    } catch (const std::system_error& e) {
        if (IsOutOfMemory(e)) {
            std::fputs(kOutOfMemory, stderr);
        } else {
            std::fprintf(stderr, "longint-cli: %s\n", e.what());
        }
        return kExitFailure;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "longint-cli: %s\n", e.what());
        return kExitFailure;
    }
}
