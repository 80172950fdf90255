// LongInt's expressions beside GMP, Python and bc, end to end: operands from decimal text, the result as
// decimal text.
//
//   expression_compare [REPEATS] [--large] [--timeout SECONDS] [--digits N,N,...] [--others-up-to N]
//
// The jobs (the rows) at n = 10^6 and 10^7 digits; --large adds 10^8, --digits sets the sizes. The
// operands are random decimal literals, made with a fixed seed before any run and written to files.
// Each run is a process of its own, so that its peak memory is its own:
// - LongInt: the command line's pipeline, EvalPlan of the expression's text (the operands written in
//   it, read as `eval -` reads it) and RunPlan under the commands' context; the line's digits digested as
//   they are written, a piece at a time from the limbs, as longint-cli writes them.
// - GMP: mpz_set_str of the same texts, the operation, mpz_get_str; digested.
// - Python 3 (python3 on PATH) and bc (on PATH; `apt-get install bc`): processes that read the operands
//   from a file and write the result to a pipe, digested here; stopped after SECONDS (120), shown as
//   "> 120 s". Their conversions of decimal text take time quadratic in its length, so they run only up
//   to 10^6 digits (--others-up-to) and show "not run" above; a tool that is missing is left out with a
//   note. bc has no gcd and no binomial (n/a). Their times include starting the interpreter.
// A time is the median of REPEATS runs (3); a run of more than 10 s is the only one. A memory is the
// largest peak of the runs, the input text included (LongInt's expression, GMP's operands). "same
// text" compares the digits of each result with LongInt's. LongInt works on two threads (its
// context's helper), the others on one. The default run takes about 15 minutes on two cores: 13 at
// 10^6 digits, nearly all of them Python's and bc's (Python's conversions of the text take 20-90 s a job;
// bc's division and square root reach the timeout); --others-up-to 0 leaves them out (2-3 minutes).
#include <fcntl.h>
#include <gmp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "ChildRun.h"
#include "LargePages.h"
#include "Pipeline.h"

using engine::ComputeContext;

namespace {

enum class Kind { Multiply, Divide, Power, Sqrt, Binomial, Gcd, Echo };
constexpr Kind kKinds[] = {Kind::Multiply, Kind::Divide, Kind::Power, Kind::Sqrt,
                           Kind::Binomial, Kind::Gcd,    Kind::Echo};

constexpr std::uint64_t kSeed = 0x4c6f6e67496e74;  // the operands are the same from run to run
constexpr double kSingleRunSeconds = 10;           // a run longer than this is not repeated

struct Options {
    int repeats = 3;
    std::vector<std::uint64_t> sizes = {1'000'000, 10'000'000};
    std::uint64_t othersUpTo = 1'000'000;  // Python and bc run at these sizes and below
    double timeout = 120;                  // seconds, for Python and bc
};

struct Files {
    std::string operands;    // one decimal literal a line: GMP and Python read them
    std::string expression;  // LongInt's expression, the operands written in it
    std::string bc;          // bc's program: the operands assigned, then the expression
};

// One tool's cell of a row.
struct Cell {
    enum Outcome { Done, TimedOut, Failed, NotRun, Missing, NoFunction } outcome = Done;
    ChildRun run;  // seconds, peak, digest: those of Done
};

std::string Grouped(std::uint64_t value) {
    std::string digits = std::to_string(value), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

// The k for which 3^k has n digits (the least: ⌊k·log10 3⌋ = n − 1).
std::uint64_t PowerExponent(std::uint64_t n) {
    const long double log3 = std::log10(3.0L);
    const auto digitsBelow = [&](std::uint64_t k) {  // ⌊k·log10 3⌋
        return static_cast<std::uint64_t>(std::floor(static_cast<long double>(k) * log3));
    };
    auto k = static_cast<std::uint64_t>(std::ceil(static_cast<long double>(n - 1) / log3));
    while (digitsBelow(k) < n - 1) ++k;
    while (k > 0 && digitsBelow(k - 1) >= n - 1) --k;
    return k;
}

std::string JobName(Kind kind, std::uint64_t n) {
    switch (kind) {
        case Kind::Multiply:
            return "a × b, n digits each";
        case Kind::Divide:
            return "a / b, 2n by n digits";
        case Kind::Power:
            return "3^" + Grouped(PowerExponent(n)) + ", n digits";
        case Kind::Sqrt:
            return "⌊√x⌋, x of 2n digits";
        case Kind::Binomial:
            return "binomial(" + Grouped(2 * n) + ", " + Grouped(n) + ")";
        case Kind::Gcd:
            return "gcd(a, b), n digits each, a common factor of n/2";
        case Kind::Echo:
            return "read and print n digits";
    }
    return {};
}

// `count` random digits, the first at least `lowestLead`.
std::string RandomDigits(std::mt19937_64& random, std::size_t count, int lowestLead) {
    std::string text(count, '0');
    std::size_t i = 0;
    while (i < count) {
        std::uint64_t x = random() % 1'000'000'000'000'000'000ull;
        for (int j = 0; j < 18 && i < count; ++j, x /= 10) text[i++] = static_cast<char>('0' + x % 10);
    }
    text[0] = static_cast<char>('0' + lowestLead + static_cast<int>(random() % (10 - lowestLead)));
    return text;
}

// g·u as decimal text.
std::string Product(const std::string& g, const std::string& u) {
    mpz_t a, b;
    mpz_init_set_str(a, g.c_str(), 10);
    mpz_init_set_str(b, u.c_str(), 10);
    mpz_mul(a, a, b);
    std::string text(mpz_sizeinbase(a, 10) + 2, '\0');
    mpz_get_str(text.data(), 10, a);
    text.resize(std::strlen(text.c_str()));
    mpz_clears(a, b, nullptr);
    return text;
}

std::vector<std::string> MakeOperands(Kind kind, std::uint64_t n) {
    std::mt19937_64 random(kSeed ^ (n * 8 + static_cast<std::uint64_t>(kind)));
    switch (kind) {
        case Kind::Multiply:
            return {RandomDigits(random, n, 1), RandomDigits(random, n, 1)};
        case Kind::Divide:
            return {RandomDigits(random, 2 * n, 1), RandomDigits(random, n, 1)};
        case Kind::Power:
            return {"3", std::to_string(PowerExponent(n))};
        case Kind::Sqrt:
            return {RandomDigits(random, 2 * n, 1)};
        case Kind::Binomial:
            return {std::to_string(2 * n), std::to_string(n)};
        case Kind::Gcd: {
            // Leading digits of 4 and more: each product has exactly n digits.
            const std::string g = RandomDigits(random, n / 2, 4);
            const std::string u = RandomDigits(random, n - n / 2, 4), v = RandomDigits(random, n - n / 2, 4);
            return {Product(g, u), Product(g, v)};
        }
        case Kind::Echo:
            return {RandomDigits(random, n, 1)};
    }
    return {};
}

// Each job's expression for each tool, A and B standing for its operands (bc's variables a and b, at
// scale 0: / truncates and sqrt is ⌊√⌋; null where bc has no such function), in the order of Kind.
struct Expressions {
    const char* longInt;
    const char* python;
    const char* bc;
};
constexpr Expressions kExpressions[] = {
    {"A*B", "A * B", "a*b"},
    {"A/B", "A // B", "a/b"},
    {"A^B", "A ** B", "a^b"},
    {"sqrt(A)", "math.isqrt(A)", "sqrt(a)"},
    {"binomial(A, B)", "math.comb(A, B)", nullptr},
    {"gcd(A, B)", "math.gcd(A, B)", nullptr},
    {"A", "A", "a"},
};
const Expressions& ExpressionsOf(Kind kind) { return kExpressions[static_cast<int>(kind)]; }

// The pattern with A and B replaced.
std::string Filled(const char* pattern, const std::string& a, const std::string& b) {
    std::string text;
    for (const char* p = pattern; *p; ++p) text += *p == 'A' ? a : *p == 'B' ? b : std::string(1, *p);
    return text;
}

void WriteFile(const std::string& path, const std::vector<const std::string*>& pieces) {
    FILE* file = std::fopen(path.c_str(), "wb");
    bool written = file != nullptr;
    for (const std::string* piece : pieces)
        written = written && std::fwrite(piece->data(), 1, piece->size(), file) == piece->size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

// The file's text; with `hugePages` in a buffer marked for them before it is touched, as `eval -` reads its
// text.
std::string ReadFile(const std::string& path, bool hugePages = false) {
    const int fd = open(path.c_str(), O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        std::exit(1);
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size));
    if (hugePages) AdviseHugePages(text.data(), text.capacity());
    text.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t got = read(fd, text.data() + done, text.size() - done);
        if (got <= 0) std::exit(1);
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    return text;
}

// The job's files, made in a child process so that this one never holds the operands (its pages
// would count in each run's peak).
void RemoveJobFiles(const Files& files) {
    for (const std::string* file : {&files.operands, &files.expression, &files.bc}) unlink(file->c_str());
}

void WriteJobFiles(Kind kind, std::uint64_t n, const Files& files) {
    const pid_t child = fork();
    if (child == 0) {
        const std::vector<std::string> x = MakeOperands(kind, n);
        const std::string newline = "\n",
                          expression = Filled(ExpressionsOf(kind).longInt, x[0], x.size() > 1 ? x[1] : "");
        std::vector<const std::string*> lines;
        for (const std::string& text : x) lines.insert(lines.end(), {&text, &newline});
        WriteFile(files.operands, lines);
        WriteFile(files.expression, {&expression});
        if (const char* bc = ExpressionsOf(kind).bc) {
            const std::string a = "a=", b = "b=", last = std::string(bc) + "\n";
            std::vector<const std::string*> program = {&a, &x[0], &newline};
            if (x.size() > 1) program.insert(program.end(), {&b, &x[1], &newline});
            program.push_back(&last);
            WriteFile(files.bc, program);
        }
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "making the operands failed\n");
        std::exit(1);
    }
}

ChildRun RunLongInt(const Files& files) {
    std::string expression;
    return RunInChild(
        [&] {
            // As longint-cli writes it: the line from its limbs a piece at a time, never whole.
            const CommandPlan plan = EvalPlan(std::move(expression), false);
            ComputeContext context(CommandOptions());
            DigitDigester digester;
            RunPlan(plan, context).line.Write(
                [&](std::string_view piece) {
                    digester.Add(piece.data(), piece.size());
                    return true;
                },
                context);
            return digester.Result();
        },
        "LongInt",
        [&] {
            UseOneAllocatorArena();  // as longint-cli sets up its process; GMP's runs keep glibc's defaults
            expression = ReadFile(files.expression, true);
        });
}

ChildRun RunGmp(Kind kind, const Files& files) {
    std::string text;
    std::vector<const char*> x;
    return RunInChild(
        [&] {
            mpz_t a, b, r;
            mpz_inits(a, b, r, nullptr);
            mpz_set_str(a, x[0], 10);
            if (x.size() > 1) mpz_set_str(b, x[1], 10);
            switch (kind) {
                case Kind::Multiply:
                    mpz_mul(r, a, b);
                    break;
                case Kind::Divide:
                    mpz_tdiv_q(r, a, b);
                    break;
                case Kind::Power:
                    mpz_pow_ui(r, a, mpz_get_ui(b));
                    break;
                case Kind::Sqrt:
                    mpz_sqrt(r, a);
                    break;
                case Kind::Binomial:
                    mpz_bin_uiui(r, mpz_get_ui(a), mpz_get_ui(b));
                    break;
                case Kind::Gcd:
                    mpz_gcd(r, a, b);
                    break;
                case Kind::Echo:
                    mpz_swap(r, a);
                    break;
            }
            char* digits = mpz_get_str(nullptr, 10, r);
            const ChildRun run = DigitDigest(digits, std::strlen(digits));
            mpz_clears(a, b, r, nullptr);
            return run;
        },
        "GMP",
        [&] {
            // The operands' lines, each ended by a 0 in place of its line break.
            text = ReadFile(files.operands);
            for (std::size_t begin = 0, end; (end = text.find('\n', begin)) != std::string::npos;
                 begin = end + 1) {
                text[end] = '\0';
                x.push_back(text.c_str() + begin);
            }
        });
}

bool OnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string directories = path ? path : "";
    for (std::size_t begin = 0; begin <= directories.size();) {
        std::size_t end = directories.find(':', begin);
        if (end == std::string::npos) end = directories.size();
        const std::string candidate = directories.substr(begin, end - begin) + "/" + name;
        if (end > begin && access(candidate.c_str(), X_OK) == 0) return true;
        begin = end + 1;
    }
    return false;
}

// Runs argv with standard input from `input` (or none), its output digested as it comes, stopped
// after `timeout` seconds.
Cell RunExternal(const std::vector<std::string>& argv, const char* input, double timeout) {
    int channel[2];
    if (pipe(channel) != 0) std::exit(1);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        dup2(channel[1], STDOUT_FILENO);
        close(channel[1]);
        const int in = open(input ? input : "/dev/null", O_RDONLY);
        if (in < 0 || dup2(in, STDIN_FILENO) < 0) _exit(126);
        close(in);
        setenv("BC_LINE_LENGTH", "0", 1);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        execvp(args[0], args.data());
        _exit(127);
    }
    close(channel[1]);
    const auto deadline = start + std::chrono::duration<double>(timeout);
    DigitDigester digester;
    std::vector<char> buffer(1 << 20);
    bool timedOut = false;
    for (;;) {
        const double left =
            std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
        pollfd watch{channel[0], POLLIN, 0};
        if (left <= 0 || poll(&watch, 1, static_cast<int>(std::ceil(left * 1000))) == 0) {
            timedOut = true;
            kill(child, SIGKILL);
            break;
        }
        const ssize_t got = read(channel[0], buffer.data(), buffer.size());
        if (got <= 0) break;
        digester.Add(buffer.data(), static_cast<std::size_t>(got));
    }
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    Cell cell;
    cell.run = digester.Result();
    cell.run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (timedOut)
        cell.outcome = Cell::TimedOut;
    else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || cell.run.digits == 0)
        cell.outcome = Cell::Failed;
    return cell;
}

// python3 on PATH may be a launcher (pyenv's shim takes a second or more): its interpreter is run directly.
Cell RunPython(const std::string& python, Kind kind, const Files& files, double timeout) {
    const std::string script = std::string(
                                   "import math, sys\n"
                                   "sys.set_int_max_str_digits(0)\n"
                                   "with open(sys.argv[1]) as f:\n"
                                   "    x = [int(line) for line in f]\n"
                                   "sys.stdout.write(str(") +
                               Filled(ExpressionsOf(kind).python, "x[0]", "x[1]") + "))\n";
    return RunExternal({python, "-c", script, files.operands}, nullptr, timeout);
}

Cell RunBc(const Files& files, double timeout) {
    return RunExternal({"bc", "-q"}, files.bc.c_str(), timeout);
}

// The median time of `repeats` runs and their largest peak; a run of more than kSingleRunSeconds,
// or one that did not end well, is the only one.
Cell Repeated(int repeats, const std::function<Cell()>& once) {
    std::vector<Cell> cells = {once()};
    if (cells[0].outcome != Cell::Done || cells[0].run.seconds > kSingleRunSeconds) return cells[0];
    for (int i = 1; i < repeats; ++i) {
        cells.push_back(once());
        if (cells.back().outcome != Cell::Done) return cells.back();
    }
    std::sort(cells.begin(), cells.end(),
              [](const Cell& a, const Cell& b) { return a.run.seconds < b.run.seconds; });
    Cell median = cells[cells.size() / 2];
    for (const Cell& cell : cells) median.run.peakKiB = std::max(median.run.peakKiB, cell.run.peakKiB);
    return median;
}

std::string Seconds(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.3f s" : seconds < 100 ? "%.2f s" : "%.1f s", seconds);
    return text;
}

std::string CellTime(const Cell& cell, double timeout) {
    switch (cell.outcome) {
        case Cell::Done:
            return Seconds(cell.run.seconds);
        case Cell::TimedOut:
            return "> " + std::to_string(static_cast<long>(timeout)) + " s";
        case Cell::Failed:
            return "failed";
        case Cell::NotRun:
            return "not run";
        case Cell::Missing:
            return "—";
        case Cell::NoFunction:
            return "n/a";
    }
    return {};
}

std::string Mib(long kib) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f MiB", static_cast<double>(kib) / 1024.0);
    return text;
}

// The first line of a command's output that starts with `prefix`, or "" when it gives none.
std::string FirstLine(const char* command, const std::string& prefix = "") {
    FILE* pipe = popen(command, "r");
    if (pipe == nullptr) return {};
    char line[512];
    std::string text;
    while (std::fgets(line, sizeof line, pipe) != nullptr)
        if (std::strncmp(line, prefix.c_str(), prefix.size()) == 0) {
            text = line;
            break;
        }
    pclose(pipe);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// The system's load averages over 1, 5 and 15 minutes: other work skews the times.
std::string LoadAverage() {
    FILE* file = std::fopen("/proc/loadavg", "r");
    double load[3] = {0, 0, 0};
    const bool got = file != nullptr && std::fscanf(file, "%lf %lf %lf", &load[0], &load[1], &load[2]) == 3;
    if (file != nullptr) std::fclose(file);
    char text[64] = "unknown";
    if (got) std::snprintf(text, sizeof text, "%.2f, %.2f, %.2f", load[0], load[1], load[2]);
    return text;
}

std::string ProcessorModel() {
    std::string model = FirstLine("lscpu 2>/dev/null", "Model name:");
    const std::size_t colon = model.find(':');
    if (colon == std::string::npos) return "unknown (no lscpu)";
    model = model.substr(colon + 1);
    return model.substr(std::min(model.find_first_not_of(' '), model.size()));
}

bool ParseSizes(const char* text, std::vector<std::uint64_t>& sizes) {
    sizes.clear();
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const unsigned long long n = std::strtoull(p, &end, 10);
        if (end == p || n < 2 || (*end != ',' && *end != '\0')) return false;
        sizes.push_back(n);
        p = *end == ',' ? end + 1 : end;
    }
    return !sizes.empty();
}

bool ParseOptions(int argc, char** argv, Options& options) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--large") {
            options.sizes.push_back(100'000'000);
        } else if (arg == "--timeout" && hasValue) {
            options.timeout = std::atof(argv[++i]);
            if (!(options.timeout > 0)) return false;
        } else if (arg == "--digits" && hasValue) {
            if (!ParseSizes(argv[++i], options.sizes)) return false;
        } else if (arg == "--others-up-to" && hasValue) {
            options.othersUpTo = std::strtoull(argv[++i], nullptr, 10);
        } else if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            options.repeats = std::max(1, std::atoi(arg.c_str()));
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: expression_compare [REPEATS] [--large] [--timeout SECONDS] [--digits N,N,...] "
                     "[--others-up-to N]\n");
        return 2;
    }
    const std::string python =
        OnPath("python3") ? FirstLine("python3 -c 'import sys; print(sys.executable)' 2>/dev/null") : "";
    const bool hasPython = !python.empty(), hasBc = OnPath("bc");
    std::printf("Processor: %s, %ld cores. GMP %s", ProcessorModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                gmp_version);
    std::printf(", %s", hasPython ? FirstLine(("'" + python + "' --version 2>&1").c_str()).c_str()
                                  : "no python3 on PATH");
    std::printf(", %s.\n", hasBc ? FirstLine("bc --version").c_str() : "no bc on PATH (apt-get install bc)");
    std::printf(
        "Median of %d runs (a run of more than %.0f s runs once); Python and bc up to %s digits, "
        "stopped after %.0f s; bc has no gcd or binomial (n/a).\n",
        options.repeats, kSingleRunSeconds, Grouped(options.othersUpTo).c_str(), options.timeout);
    std::printf("Load average at the start: %s.\n", LoadAverage().c_str());
    std::fflush(stdout);

    char directory[] = "/tmp/expression_compare.XXXXXX";
    if (mkdtemp(directory) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string base = directory;
    const Files files{base + "/operands.txt", base + "/expression.txt", base + "/job.bc"};

    bool allSame = true;
    for (const std::uint64_t n : options.sizes) {
        std::printf(
            "\n### n = %s digits\n\n"
            "| job | LongInt | GMP | ratio | LongInt memory | GMP memory | memory ratio | Python | bc | same "
            "text |\n"
            "|---|---|---|---|---|---|---|---|---|---|\n",
            Grouped(n).c_str());
        std::fflush(stdout);
        const bool others = n <= options.othersUpTo;
        for (const Kind kind : kKinds) {
            WriteJobFiles(kind, n, files);
            const Cell ours = Repeated(options.repeats, [&] { return Cell{Cell::Done, RunLongInt(files)}; });
            const Cell gmp = Repeated(options.repeats, [&] { return Cell{Cell::Done, RunGmp(kind, files)}; });
            Cell py{Cell::NotRun, {}}, bc{Cell::NotRun, {}};
            if (!hasPython)
                py.outcome = Cell::Missing;
            else if (others)
                py = Repeated(options.repeats,
                              [&] { return RunPython(python, kind, files, options.timeout); });
            if (!hasBc)
                bc.outcome = Cell::Missing;
            else if (ExpressionsOf(kind).bc == nullptr)
                bc.outcome = Cell::NoFunction;
            else if (others)
                bc = Repeated(options.repeats, [&] { return RunBc(files, options.timeout); });

            std::string differ;
            const auto compare = [&](const Cell& cell, const char* name) {
                if (cell.outcome == Cell::Done &&
                    (cell.run.digest != ours.run.digest || cell.run.digits != ours.run.digits))
                    differ += std::string(differ.empty() ? "" : ", ") + name;
            };
            compare(gmp, "GMP");
            compare(py, "Python");
            compare(bc, "bc");
            allSame = allSame && differ.empty();
            std::printf("| %s | %s | %s | %.2f | %s | %s | %.2f | %s | %s | %s |\n", JobName(kind, n).c_str(),
                        Seconds(ours.run.seconds).c_str(), Seconds(gmp.run.seconds).c_str(),
                        ours.run.seconds / gmp.run.seconds, Mib(ours.run.peakKiB).c_str(),
                        Mib(gmp.run.peakKiB).c_str(),
                        static_cast<double>(ours.run.peakKiB) / static_cast<double>(gmp.run.peakKiB),
                        CellTime(py, options.timeout).c_str(), CellTime(bc, options.timeout).c_str(),
                        differ.empty() ? "yes" : ("NO: " + differ).c_str());
            std::fflush(stdout);
            RemoveJobFiles(files);
        }
    }
    std::printf("\nLoad average at the end: %s.\n", LoadAverage().c_str());
    rmdir(directory);
    return allSame ? 0 : 1;
}
