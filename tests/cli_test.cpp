// longint-cli end to end: the line, the defaults, bad input, and the edges: limits, signals, write errors.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace {

// Which sanitizer the tests run under: GCC says so by a macro, clang by __has_feature.
#if defined(__has_feature)
#define LONGINT_HAS_FEATURE(feature) __has_feature(feature)
#else
#define LONGINT_HAS_FEATURE(feature) 0
#endif
#if defined(__SANITIZE_ADDRESS__) || LONGINT_HAS_FEATURE(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#if defined(__SANITIZE_THREAD__) || LONGINT_HAS_FEATURE(thread_sanitizer)
constexpr bool kThreadSanitizer = true;
#else
constexpr bool kThreadSanitizer = false;
#endif

struct Result {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A folder of its own for each run, gone afterwards: runs in parallel never share a file.
class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "longint-cliXXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string operator/(const std::string& name) const { return Quote((path_ / name).string()); }
    std::string Read(const std::string& name) const { return ReadFile(path_ / name); }

private:
    std::filesystem::path path_;
};

std::string CliCommand(const std::vector<std::string>& args) {
    std::string command = Quote(LONGINT_CLI);
    for (const std::string& arg : args) command += " " + Quote(arg);
    return command;
}

// Runs longint-cli with args, after `wrapper` (such as "prlimit --as=… --"), its
// standard output going to `output` when given and otherwise read back.
Result RunCli(const std::vector<std::string>& args, const std::string& wrapper = "",
              const std::string& output = "") {
    const Folder folder;
    const std::string command = wrapper + " " + CliCommand(args) + " >" +
                                (output.empty() ? folder / "out" : output) + " 2>" + folder / "err" +
                                " </dev/null";
    const int raw = std::system(command.c_str());
    Result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = folder.Read("out");
    result.err = folder.Read("err");
    return result;
}

// Runs a shell script in a folder of its own, $1 being longint-cli and $2 the folder.
void RunScript(const std::string& script, const Folder& folder) {
    const std::string command =
        "sh -c " + Quote("cd \"$2\" || exit 1; " + script) + " sh " + Quote(LONGINT_CLI) + " " + folder / "";
    ASSERT_EQ(std::system(command.c_str()), 0) << script;
}

void ExpectOneLine(const std::string& err) {
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(err.find('\x1b'), std::string::npos) << "no escape reaches the terminal: " << err;
}

const std::string kSqrt2 =
    "1.4142135623730950488016887242096980785696718753769480731766797379907324784621070388503875343276415727";

TEST(Cli, PrintsTheLineTheMemoWouldGet) {
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    for (const Case& c : std::vector<Case>{
             {{"sqrt"}, kSqrt2},
             {{"sqrt", "2", "--places", "100"}, kSqrt2},
             {{"sqrt", "3", "--places", "10"}, "1.7320508075"},
             {{"sqrt", "--places", "10", "3"}, "1.7320508075"},
             {{"sqrt", "--places=5", "102"}, "10.09950"},
             {{"sqrt", "--places", "-3"}, "1."},
             {{"sqrt", "16"}, "4"},
             {{"sqrt", "--places", "5", "--", "3"}, "1.73205"},
             {{"factorial", "0"}, "1"},
             {{"factorial", "-5"}, "1"},
             {{"factorial", "--", "-5"}, "1"},
             {{"factorial", "25"}, "15511210043330985984000000"},
             {{"sqrt", "10", "--places", "20", "--method", "classical"}, "3.16227766016837933199"},
             {{"sqrt", "10", "--places=20", "--method=fast"}, "3.16227766016837933199"},
             {{"factorial", "20", "--method", "classical"}, "2432902008176640000"},
             // any integer or expression as the value
             {{"sqrt", "2147483648", "--places", "10"}, "46340.9500118415"},
             {{"sqrt", "10^100+1", "--places", "5"}, "100000000000000000000000000000000000000000000000000.00000"},
             {{"sqrt", "10^100"}, "100000000000000000000000000000000000000000000000000"},
             {{"sqrt", "99999999999", "--places", "10", "--verify"}, "316227.7660152567"},
             {{"sqrt", "(2^31)^2*2", "--places", "3"}, "3037000499.976"},
             {{"root", "3", "2", "--places", "20"}, "1.25992104989487316476"},
             {{"root", "3", "27", "--places", "20"}, "3"},
             {{"root", "3", "-2", "--places", "5"}, "-1.25992"},
             {{"root", "1", "-7", "--places", "2"}, "-7"},
             {{"root", "5", "10^50", "--places", "0"}, "10000000000"},
             {{"root", "5", "10^50+1", "--places", "0"}, "10000000000."},
             {{"root", "2", "2", "--places", "10", "--verify"}, "1.4142135623"},
             {{"eval", "2^100"}, "1267650600228229401496703205376"},
             {{"eval", "-2^2"}, "-4"},
             {{"eval", "2", "^", "3", "!"}, "64"},
             {{"eval", "-7", "/", "2"}, "-3"},
             {{"eval", "-7 % 2"}, "-1"},
             {{"eval", "binomial(50, 25) - 25!/(12!*13!)*0"}, "126410606437752"},
             {{"eval", "gcd(2^100, 6^50)", "--verify"}, "1125899906842624"},
             {{"eval", "--", "-sqrt(99)"}, "-9"},
         }) {
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0] << " " << c.args[1];
        EXPECT_EQ(r.out, c.line + "\n") << c.args[0] << " " << c.args[1];
        const bool verified = std::find(c.args.begin(), c.args.end(), "--verify") != c.args.end();
        EXPECT_EQ(r.err.rfind("longint-cli: verified: ", 0) == 0, verified) << r.err;
    }
    const Result r = RunCli({"factorial"});
    EXPECT_EQ(r.out.size(), 159u);  // 100! has 158 digits
    EXPECT_EQ(r.out.substr(0, 10), "9332621544");
}

TEST(Cli, BadInputPrintsOneMessageAndExitsWithTwo) {
    struct Case {
        std::vector<std::string> args;
        std::string message;  // a part of the message
    };
    for (const Case& c : std::vector<Case>{
             {{}, "missing command"},
             {{"cube"}, "unknown command 'cube'"},
             {{"sqrt", "abc"}, "Syntax error at column 1: unknown name 'abc'"},
             {{"sqrt", "--places", "x1"}, "place count 'x1' is not a valid integer value"},
             // place counts past 32 bits, up to 18 digits, for the fast method
             {{"sqrt", "--places", "99999999999999"}, "The result would be 100,000,000,000,000 digits long"},
             {{"sqrt", "--places", "1234567890123456789"},
              "place count '1234567890123456789' is not a valid"},
             {{"sqrt", "--places", "-3000000000"}, "place count '-3000000000' is not a valid integer value"},
             {{"sqrt", "--places", "3000000000", "--method", "classical"},
              "--method classical takes a 32-bit place count"},
             {{"sqrt", "--places"}, "--places needs a value"},
             {{"sqrt", "--method", "slow"}, "unknown method 'slow'"},
             {{"factorial", "--method"}, "--method needs a value"},
             {{"sqrt", "2", "3"}, "unexpected argument '3'"},
             {{"sqrt", "--digits", "3"}, "unknown option '--digits'"},
             {{"sqrt", "-4"}, "Cannot take the square root of -4"},
             {{"factorial", "abc"}, "n 'abc' is not a valid integer value"},
             {{"factorial", "1.5"}, "'1.5' is not a valid integer value"},
             // a whole number past 32 bits: refused by the size of n!
             {{"factorial", "2147483648"}, "The result would be 19,107,526,49"},
             {{"factorial", " 099999999999 "}, "The result would be 1,056,570,551,80"},
             {{"factorial", "-99999999999"}, "n '-99999999999' is not a valid integer value"},
             {{"factorial", "5", "6"}, "unexpected argument '6'"},
             {{"factorial", "--fast"}, "unknown option '--fast'"},
             {{"factorial", "--places", "3"}, "unknown option '--places' for factorial"},
             // conventions: "--" ends the options, an option once, --help beside a bad argument
             {{"sqrt", "--", "-3"}, "Cannot take the square root of -3: the value must not be negative."},
             {{"sqrt", "- 5"}, "Cannot take the square root of '- 5': the value must not be negative."},
             // '-' and other than a letter: a value, not an option
             {{"sqrt", "-."},
              "Syntax error at column 2: '.' where a number, '(' or a function was expected."},
             {{"sqrt", "-+5"}, "Cannot take the square root of '-+5': the value must not be negative."},
             {{"sqrt", "-"}, "Syntax error at column 1: the expression is empty."},
             {{"sqrt", "--", "--places"}, "Syntax error at column 3: unknown name 'places'"},
             {{"sqrt", "--places", "3", "--places", "4"}, "--places given twice"},
             {{"sqrt", "--method=fast", "--method", "fast"}, "--method given twice"},
             {{"factorial", "--verify", "5", "--verify"}, "--verify given twice"},
             {{"sqrt", "--verify=yes"}, "--verify takes no value"},
             {{"sqrt", "abc", "--help"}, "Syntax error at column 1: unknown name 'abc'"},
             {{"sqrt", "--help", "abc"}, "Syntax error at column 1: unknown name 'abc'"},
             {{"sqrt", "-4", "-h"}, "Cannot take the square root of -4"},
             {{"factorial", "--help", "--fast"}, "unknown option '--fast'"},
             {{"cube", "--help"}, "unknown command 'cube'"},
             {{"factorial", "--", "--help"}, "n '--help' is not a valid integer value"},
             // input quoted safely: escapes for control characters, long arguments shortened
             {{"sqrt", "1\n2"}, "Syntax error at line 2, column 1: '2' where an operator"},
             {{"factorial", "\x1b[2J\x1b[31m"}, "n '\\x1B[2J\\x1B[31m' is not a valid integer value"},
             {{"sqrt", "--method", "fast\r"}, "unknown method 'fast\\r'"},
             {{"sqrt", std::string(100000, '9') + "x"},
              "Syntax error at column 100,001: 'x' where an operator"},
             // eval and root: every error of an expression, exit status 2
             {{"eval"}, "eval needs an expression"},
             {{"eval", "1", "+"},
              "Syntax error at column 4: the expression ends where a number was expected."},
             {{"eval", "1/0"}, "Division by zero (at column 2)"},
             {{"eval", "5 % (3 - 3)"}, "Division by zero (at column 3)"},
             {{"eval", "root(-8, 2)"}, "An even root of a negative number (at column 1)"},
             {{"eval", "(-1)!"}, "The factorial of a negative number (at column 5)"},
             {{"eval",
               "\xE2\x80\x8B"
               "5"},
              "Syntax error at column 1: '\\u200B'"},
             {{"eval", "10^10^10"}, "The result would be 10,000,000,001 digits long and need about"},
             {{"eval", "(2^40)!"}, "The result would be 12,761,927,388,95"},  // give or take the last digit
             {{"eval", "(10^10^10) % 7"},
              "A value on the way to the result would be 10,000,000,001 digits long"},
             {{"eval", "10^(10^2000)"},
              "The result would be more than 10^1,000 digits long, more than any machine"},
             {{"sqrt", "-(10^30)"},
              "Cannot take the square root of '-(10^30)': the value must not be negative."},
             {{"root", "2", "-(10^30)"}, "Cannot take the square root of '-(10^30)'"},
             {{"root", "4", "-16"}, "Cannot take an even root of '-16'"},
             {{"root", "0", "5"}, "the degree K must be 1 or more"},
             {{"root", "x", "5"}, "the degree 'x' is not a valid integer value"},
             {{"root", "3"}, "root needs K and VALUE"},
             {{"eval", "--method", "fast", "1"}, "unknown option '--method' for eval"},
             {{"sqrt", "--x\t"}, "unknown option '--x\\t' for sqrt"},
         }) {
        const Result r = RunCli(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args.back().substr(0, 20);
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        ExpectOneLine(r.err);
        EXPECT_LT(r.err.size(), 200u);
    }
}

// A long result is the same by either method, and arrives whole through a pipe.
TEST(Cli, FastAndClassicalMethodsPrintTheSameLongLines) {
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"sqrt", "3", "--places", "3000"}, {"factorial", "2000"}}) {
        std::vector<std::string> classical = args;
        classical.insert(classical.end(), {"--method", "classical"});
        const Result fast = RunCli(args), slow = RunCli(classical);
        EXPECT_EQ(fast.status, 0);
        EXPECT_GT(fast.out.size(), 3000u);
        EXPECT_EQ(fast.out, slow.out) << args[0];
    }
}

// Refused at once, before any work: results too large for memory, classical jobs of hours.
// Standard input takes what no argument can (128 KiB at most): ten million digits, read and printed back,
// and an expression over several lines.
TEST(Cli, StandardInputTakesLongNumbersAndExpressions) {
    const Folder folder;
    RunScript(
        "awk 'BEGIN { srand(7); printf \"9\"; "
        "for (i = 1; i < 10000000; ++i) printf \"%d\", int(rand() * 10); }' "
        "> number && \"$1\" eval - < number > out && printf '\\n' >> number && cmp number out && "
        "printf '(2^100\\n + 1)\\n%% 1000\\n' | \"$1\" eval - > small && [ \"$(cat small)\" = 377 ] && "
        "\"$1\" sqrt - --places 3 < number > root && [ $(wc -c < root) -eq 5000005 ] && "
        // a byte order mark, as some editors begin a file, and Windows' line ends
        "printf '\\357\\273\\2772^10\\r\\n' | \"$1\" eval - > marked && [ \"$(cat marked)\" = 1024 ] && "
        // the message quotes the value without the newline that ended it
        "! printf -- '-5\\n' | \"$1\" sqrt - 2> negative && grep -qF \"square root of '-5':\" negative",
        folder);
}

TEST(Cli, ResultsTooLargeOrTooSlowAreRefused) {
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"factorial", "2147483647"}, "The result would be 19,107,526,"},
             {{"factorial", "2147483647", "--method", "classical"}, "The result would be 19,107,526,"},
             {{"sqrt", "2", "--places", "1000000", "--method", "classical"},
              "The classical method would take about 3 hours for this result of 1,000,001 digits; the fast "
              "method gives the same line in far less time."},
         }) {
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}

// The refusal reads the process's limits: an address-space or data limit too small
// is refused at once; a perfect square's line is short whatever the place count; a
// helper thread that cannot get its stack leaves the work to one thread.
TEST(Cli, LimitsThroughPrlimit) {
    if (kAddressSanitizer)
        GTEST_SKIP() << "AddressSanitizer maps terabytes of shadow: no address-space limit fits";
    const std::string as2GiB = "prlimit --as=2147483648 --";
    struct Case {
        std::string wrapper;
        std::vector<std::string> args;
        int status;
        std::string out, err;  // a part of the message
    };
    for (const Case& c : std::vector<Case>{
             {as2GiB,
              {"sqrt", "2", "--places", "2147483647"},
              2,
              "",
              "The result would be 2,147,483,648 digits"},
             // the refusal names the limit that applies
             {"prlimit --data=1073741824 --", {"sqrt", "2", "--places", "2147483647"}, 2, "", "GB more (ulimit -d)."},
             {as2GiB, {"factorial", "2147483647"}, 2, "", " GB more (ulimit -v)."},
             {as2GiB, {"sqrt", "16", "--places", "2147483647"}, 0, "4\n", ""},
             {as2GiB, {"sqrt", "0", "--places", "2147483647"}, 0, "0\n", ""},
             {as2GiB, {"sqrt", "2147395600", "--places", "2100000000"}, 0, "46340\n", ""},
             {as2GiB, {"sqrt", "2", "--places", "2147483647", "--method", "classical"}, 2, "", "digits long"},
         }) {
        const Result r = RunCli(c.args, c.wrapper);
        EXPECT_EQ(r.status, c.status) << c.wrapper << " " << c.args[1];
        EXPECT_EQ(r.out, c.out);
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "");
        } else {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            ExpectOneLine(r.err);
        }
    }
    // A stack limit of 1 PiB: no thread stack can be mapped. The line is long enough
    // for the transforms on two threads, had the helper started.
    rlimit stack{};
    ASSERT_EQ(getrlimit(RLIMIT_STACK, &stack), 0);
    if (stack.rlim_max != RLIM_INFINITY && stack.rlim_max < (rlim_t{1} << 50))
        GTEST_SKIP() << "the hard stack limit is below 1 PiB: no helper thread can be kept from starting";
    const Result r = RunCli({"sqrt", "2", "--places", "1000000"}, "prlimit --stack=1125899906842624 --");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.size(), 1000003u);
    EXPECT_EQ(r.out.substr(0, 12), "1.4142135623");
    EXPECT_EQ(r.err, "");
}

// Under a data limit (ulimit -d) a job is refused at once or completes: at the least limit that lets it
// start, it runs to its verified line. The root's check at 10^7 places is planned lean there, its
// estimate closest to its peak; the threads' stacks count under the limit too.
TEST(Cli, AJobAcceptedUnderADataLimitCompletes) {
    if (kAddressSanitizer || kThreadSanitizer)
        GTEST_SKIP() << "a sanitizer's shadow memory counts under the limit, outside the process's plan";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"sqrt", "2", "--places", "10000000", "--verify", "--output", "/dev/null"},
          std::vector<std::string>{"factorial", "1000000", "--verify", "--output", "/dev/null"}}) {
        const auto Under = [&](long bytes) {
            return RunCli(args, "prlimit --data=" + std::to_string(bytes) + " --");
        };
        long refused = 1'000'000, accepted = 100'000'000;  // the least accepted limit, to 0.5 MB
        ASSERT_EQ(Under(refused).status, 2) << args[0];
        ASSERT_NE(Under(accepted).status, 2) << args[0];
        while (accepted - refused > 500'000) {
            const long middle = (refused + accepted) / 2;
            const Result r = Under(middle);
            (r.status == 2 && r.err.find("(ulimit -d)") != std::string::npos ? refused : accepted) = middle;
        }
        const Result r = Under(accepted);
        EXPECT_EQ(r.status, 0) << args[0] << " under ulimit -d " << accepted << ": " << r.err;
        EXPECT_NE(r.err.find("verified"), std::string::npos) << r.err;
    }
}

// The memory limit of a cgroup made for the run, where this machine lets a test make one.
TEST(Cli, LimitOfACgroup) {
    // The process's own cgroup: v2 ("0::/path") or the v1 memory controller.
    std::ifstream self("/proc/self/cgroup");
    std::string folder;
    for (std::string line; std::getline(self, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        const std::string path = line.substr(second + 1);
        if (controllers == "memory" && std::filesystem::exists("/sys/fs/cgroup/memory" + path))
            folder = "/sys/fs/cgroup/memory" + path;
        if (controllers.empty() && folder.empty() &&
            std::filesystem::exists("/sys/fs/cgroup" + path + "/memory.max"))
            folder = "/sys/fs/cgroup" + path;
    }
    if (folder.empty()) GTEST_SKIP() << "no memory cgroup of this process to make a child in";
    const bool v1 = folder.rfind("/sys/fs/cgroup/memory", 0) == 0;
    const std::string child = folder + "/longint-cli-test-" + std::to_string(getpid());
    std::error_code error;
    if (!std::filesystem::create_directory(child, error))
        GTEST_SKIP() << "cannot make a cgroup in " << folder << ": " << error.message();
    // The kernel keeps the limit in whole pages.
    std::ofstream(child + (v1 ? "/memory.limit_in_bytes" : "/memory.max")) << "300000000\n";
    const double limit = std::atof(ReadFile(child + (v1 ? "/memory.limit_in_bytes" : "/memory.max")).c_str());
    if (std::abs(limit - 300000000) > 65536) {
        std::filesystem::remove(child, error);
        GTEST_SKIP() << "cannot set the memory limit of " << child;
    }
    // Each run moves its shell into the cgroup, then becomes longint-cli.
    const std::string enter = "sh -c 'echo $$ > " + child + "/cgroup.procs && exec \"$0\" \"$@\"'";
    const Result refused = RunCli({"sqrt", "2", "--places", "200000000"}, enter);
    const Result accepted = RunCli({"sqrt", "2", "--places", "1000"}, enter);
    std::filesystem::remove(child, error);
    EXPECT_EQ(refused.status, 2) << refused.err;
    EXPECT_NE(refused.err.find("The result would be 200,000,001 digits long"), std::string::npos)
        << refused.err;
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(accepted.out.size(), 1003u);
}

// Ctrl+C while the line is computed, and while it is written to a pipe read slowly.
TEST(Cli, CtrlCStopsTheComputationAndTheWriting) {
    {
        const Folder folder;
        RunScript(
            "env --default-signal=INT \"$1\" sqrt 2 --places 200000000 >out 2>err & pid=$!; sleep 0.5; "
            "kill -INT $pid; "
            "wait $pid; echo $? >status",
            folder);
        EXPECT_EQ(folder.Read("status"), "130\n");
        EXPECT_EQ(folder.Read("out"), "");
        EXPECT_EQ(folder.Read("err"), "longint-cli: interrupted\n");
    }
    {
        // The reader takes one byte, so the writing has begun, then sleeps while the pipe fills.
        const Folder folder;
        RunScript(
            "mkfifo pipe; (dd bs=1 count=1 of=first 2>/dev/null; sleep 1; cat >rest) <pipe & reader=$!; "
            "env --default-signal=INT \"$1\" sqrt 2 --places 10000000 >pipe 2>err & pid=$!; "
            "while [ ! -s first ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done; kill -INT $pid; "
            "wait $pid; echo $? >status; wait $reader",
            folder);
        EXPECT_EQ(folder.Read("status"), "130\n");
        const std::string received = folder.Read("first") + folder.Read("rest");
        EXPECT_LT(received.size(), 10000003u);
        EXPECT_EQ(received.substr(0, 6), "1.4142");
        EXPECT_NE(received.back(), '\n') << "a line cut short does not look complete";
        EXPECT_EQ(folder.Read("err"),
                  "longint-cli: interrupted: the line written is cut short and has no final newline\n");
    }
}

// A failed write of standard output, help or result, is one message and status 1.
TEST(Cli, WriteErrorsOnStandardOutput) {
    struct Case {
        std::vector<std::string> args;
        std::string output;
        std::string message;
    };
    for (const Case& c : std::vector<Case>{
             {{"--help"},
              "/dev/full",
              "longint-cli: cannot write to standard output: No space left on device\n"},
             {{"sqrt"},
              "/dev/full",
              "longint-cli: cannot write to standard output: No space left on device\n"},
             {{"factorial", "100000"},
              "/dev/full",
              "longint-cli: cannot write to standard output: No space left on device\n"},
             {{"sqrt", "--help"},
              "&-",
              "longint-cli: cannot write to standard output: Bad file descriptor\n"},
             {{"factorial", "10"},
              "&-",
              "longint-cli: cannot write to standard output: Bad file descriptor\n"},
         }) {
        if (c.output == "/dev/full" && !std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
        const Result r = RunCli(c.args, "", c.output);
        EXPECT_EQ(r.status, 1) << c.args[0] << " > " << c.output;
        EXPECT_EQ(r.err, c.message);
    }
}

TEST(Cli, VerifySaysSoOnStandardError) {
    struct Case {
        std::vector<std::string> args;
        std::string report;
    };
    for (const Case& c : std::vector<Case>{
             {{"sqrt", "--verify"}, "with r the line's digits without the point, r² < 2·10^200 < (r+1)²"},
             {{"sqrt", "16", "--places", "9", "--verify"}, "the line squared is 16"},
             {{"sqrt", "3", "--places", "3000", "--method", "classical", "--verify"},
              "with r the line's digits without the point, r² < 3·10^6000 < (r+1)²"},
             {{"factorial", "1000", "--verify"}, "the line equals 1000! modulo 3 random 61-bit primes"},
         }) {
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "longint-cli: verified: " + c.report + "\n");
        std::vector<std::string> plain = c.args;
        plain.pop_back();
        EXPECT_EQ(r.out, RunCli(plain).out);
    }
}

TEST(Cli, HelpPrintsUsage) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"},
                                                                  {"-h"},
                                                                  {"--help", "abc"},
                                                                  {"sqrt", "--help"},
                                                                  {"factorial", "5", "--verify", "-h"},
                                                                  {"eval", "--help"},
                                                                  {"eval", "2^100", "-h"},
                                                                  {"root", "-h"},
                                                                  {"root", "3", "-h"}}) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos);
        EXPECT_NE(r.out.find("--verify"), std::string::npos);
        EXPECT_NE(r.out.find("given once"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace

namespace {

// Whether `script` can give a command a pseudo-terminal here.
bool HaveScript() { return std::system("script -qec true /dev/null >/dev/null 2>&1") == 0; }

}  // namespace

// The stop signals as a shell or a script leaves them: an inherited "ignore" stays
// (a job started with & by a script, nohup), SIGTERM and SIGHUP stop as Ctrl+C does.
TEST(Cli, StopSignalsAsTheShellSetsThem) {
    struct Case {
        std::string disposition;  // env's option for the signal
        std::string signal;
        std::string status, err;
    };
    for (const Case& c : std::vector<Case>{
             {"--default-signal=TERM", "TERM", "143\n", "longint-cli: terminated (SIGTERM)\n"},
             {"--default-signal=HUP", "HUP", "129\n", "longint-cli: hung up (SIGHUP)\n"},
             {"--ignore-signal=INT", "INT", "0\n", ""},
             {"--ignore-signal=HUP", "HUP", "0\n", ""},
         }) {
        const Folder folder;
        // A job the signal stops is long enough to be running still after 0.3 s on any machine.
        const std::string places = c.status == "0\n" ? "20000000" : "300000000";
        RunScript("env " + c.disposition + " \"$1\" sqrt 2 --places " + places +
                      " >out 2>err & pid=$!; sleep 0.3; kill -" + c.signal +
                      " $pid; wait $pid; echo $? >status",
                  folder);
        EXPECT_EQ(folder.Read("status"), c.status) << c.disposition;
        EXPECT_EQ(folder.Read("err"), c.err) << c.disposition;
        EXPECT_EQ(folder.Read("out").size(), c.status == "0\n" ? 20000003u : 0u) << c.disposition;
    }
    // SIGTERM while the line is written to a reader that waits: the line is cut short and said to be.
    const Folder folder;
    RunScript(
        "mkfifo pipe; (dd bs=1 count=1 of=first 2>/dev/null; sleep 1; cat >rest) <pipe & reader=$!; "
        "\"$1\" sqrt 2 --places 10000000 >pipe 2>err & pid=$!; "
        "while [ ! -s first ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done; kill -TERM $pid; "
        "wait $pid; echo $? >status; wait $reader",
        folder);
    EXPECT_EQ(folder.Read("status"), "143\n");
    EXPECT_NE(folder.Read("rest").back(), '\n');
    EXPECT_EQ(folder.Read("err"),
              "longint-cli: terminated (SIGTERM): the line written is cut short and has no final newline\n");
}

// On a terminal: the progress row only in the foreground and only where TERM takes
// escapes; a job in the background neither draws nor stops under `stty tostop`; the
// message of a line cut short starts a row of its own.
TEST(Cli, ProgressAndMessagesOnATerminal) {
    if (!HaveScript()) GTEST_SKIP() << "no pseudo-terminal to be had through script";
    struct Case {
        std::string command;  // run by sh on the terminal, $CLI being longint-cli
        bool progress;
    };
    // Jobs of well over the half second before the first percentage (30,000,000 places took 0.49 s
    // on a processor with the 52-bit multiply-add: no percentage, however sound the line).
    for (const Case& c : std::vector<Case>{
             {"TERM=xterm \"$CLI\" sqrt 2 --places 100000000 >/dev/null", true},
             {"TERM=dumb \"$CLI\" sqrt 2 --places 100000000 >/dev/null", false},
             {"stty tostop; TERM=xterm bash -mc '\"$CLI\" sqrt 2 --places 100000000 >/dev/null & wait $!'", false},
         }) {
        const Folder folder;
        RunScript("CLI=\"$1\" SHELL=/bin/sh timeout 120 script -qfec " + Quote(c.command + "; echo status=$?") +
                      " /dev/null >tty",
                  folder);
        const std::string tty = folder.Read("tty");
        EXPECT_NE(tty.find("status=0"), std::string::npos) << c.command << ": " << tty;
        EXPECT_EQ(tty.find('%') != std::string::npos, c.progress) << c.command << ": " << tty;
        EXPECT_EQ(tty.find('\x1b') != std::string::npos, c.progress) << c.command << ": " << tty;
    }
    {
        // The line itself on the terminal, read slowly: no percentage among its digits (one may
        // come before them, while the line is computed).
        const Folder folder;
        RunScript("CLI=\"$1\" SHELL=/bin/sh timeout 120 script -qfec 'TERM=xterm \"$CLI\" sqrt 2 --places 3000000' "
                  "/dev/null | { sleep 1.5; cat; } >tty",
                  folder);
        const std::string tty = folder.Read("tty");
        const std::size_t line = tty.find("1.4142135623");
        ASSERT_NE(line, std::string::npos);
        EXPECT_EQ(tty.find('%', line), std::string::npos);
        EXPECT_EQ(tty.find('\x1b', line), std::string::npos);
    }
    const Folder folder;
    RunScript(
        "mkfifo pipe; (dd bs=1 count=1 of=first 2>/dev/null; sleep 1; cat >rest) <pipe & "
        "CLI=\"$1\" SHELL=/bin/sh timeout 120 script -qfec "
        "'TERM=dumb env --default-signal=INT \"$CLI\" sqrt 2 --places 10000000 >pipe & pid=$!; "
        "while [ ! -s first ] && kill -0 $pid 2>/dev/null; do sleep 0.05; done; kill -INT $pid; wait $pid' /dev/null >tty; wait",
        folder);
    const std::string tty = folder.Read("tty");
    const std::size_t message = tty.find("longint-cli: interrupted: the line written is cut short");
    ASSERT_NE(message, std::string::npos) << tty;
    EXPECT_TRUE(message > 0 && tty[message - 1] == '\n') << tty;
}

// A value typed on a terminal: Backspace erases a character, Ctrl+W a word, Ctrl+U the row, and Enter
// on an empty line after the text ends it. The keys come a second after the start, once the reader
// has the terminal (before that, the terminal's own line editing would do the same).
TEST(Cli, TypingOnATerminalErasesAsTheTerminalDoes) {
    if (!HaveScript()) GTEST_SKIP() << "no pseudo-terminal to be had through script";
    struct Case {
        std::string keys;  // printf's format
        std::string line;
    };
    for (const Case& c : std::vector<Case>{{"12x\\1773\\n\\n", "123\n"},
                                           {"99 junk \\027+1\\n\\n", "100\n"},
                                           {"garbage\\0255*5\\n\\n", "25\n"},
                                           {"1+1\\n\\025\\n\\n", "2\n"}}) {
        const Folder folder;
        RunScript("(sleep 1; printf '" + c.keys +
                      "') | CLI=\"$1\" SHELL=/bin/sh timeout 60 script -qfec "
                      "'\"$CLI\" eval - >out' /dev/null >tty",
                  folder);
        EXPECT_EQ(folder.Read("out"), c.line) << c.keys;
    }
}

// Runs appending to one file side by side leave whole lines.
TEST(Cli, AppendsFromRunsSideBySideStayWholeLines) {
    const Folder folder;
    RunScript(
        "for j in 1 2 3 4; do (i=0; while [ $i -lt 100 ]; do \"$1\" sqrt 3 --places 40 >>lines; i=$((i+1)); "
        "done) & done; wait",
        folder);
    std::istringstream lines(folder.Read("lines"));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_EQ(line, "1.7320508075688772935274463415058723669428") << "line " << count;
    EXPECT_EQ(count, 400);
}

// A reader that set the pipe non-blocking and takes its time still gets the whole line.
TEST(Cli, ANonBlockingStandardOutputIsWaitedOn) {
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        dup2(ends[1], STDOUT_FILENO);
        close(ends[0]);
        close(ends[1]);
        execl(LONGINT_CLI, LONGINT_CLI, "sqrt", "2", "--places", "1000000", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(ends[1]);
    std::string received;
    char buffer[4096];
    for (ssize_t count; (count = read(ends[0], buffer, sizeof buffer)) != 0;) {
        if (count < 0 && errno == EINTR) continue;
        ASSERT_GT(count, 0);
        received.append(buffer, static_cast<std::size_t>(count));
        if (received.size() % 65536 < sizeof buffer) usleep(20000);  // a slow reader: the pipe fills
    }
    close(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(received.size(), 1000003u);
    EXPECT_EQ(received.substr(0, 12), "1.4142135623");
}

// Every stack from 64 KiB up runs the commands; a smaller one is refused with a message.
TEST(Cli, SmallStacks) {
    // Both sanitizers' frames are larger: under ThreadSanitizer 100000! overflowed 64 KiB once.
    if (kAddressSanitizer || kThreadSanitizer) GTEST_SKIP() << "the sanitizers' frames need larger stacks";
    struct Case {
        std::string stack;  // KiB, for ulimit -s
        std::vector<std::string> args;
        int status;
        std::size_t length;  // of the line
    };
    for (const Case& c : std::vector<Case>{
             {"64", {"sqrt", "2", "--places", "3000000"}, 0, 3000002},
             {"64", {"factorial", "100000"}, 0, 456574},
             {"64", {"eval", "gcd(2^300000-1, 2^200000-1)"}, 0, 30103},  // 2^100000-1
             {"32", {"sqrt", "2"}, 2, 0},
         }) {
        const Result r = RunCli(c.args, "sh -c 'ulimit -s " + c.stack + " && exec \"$0\" \"$@\"'");
        EXPECT_EQ(r.status, c.status) << c.stack << " KiB: " << c.args[0] << " " << r.err;
        EXPECT_EQ(r.out.size(), c.length ? c.length + 1 : 0) << c.stack << " KiB: " << c.args[0];
        if (c.status != 0) {
            EXPECT_EQ(r.err,
                      "longint-cli: the stack limit (ulimit -s) is 32 KiB; the commands need at least 64 KiB\n");
        }
    }
}

// --output FILE: the line streamed into a temporary file that replaces FILE only when
// complete; a link is followed, a device written straight to; a failure or a stop
// leaves FILE as it was and no temporary file behind.
TEST(Cli, OutputFileIsReplacedWholeOrNotAtAll) {
    const Folder folder;
    const std::string line = RunCli({"sqrt", "2", "--places", "1000000"}).out;
    ASSERT_EQ(line.size(), 1000003u);
    struct Case {
        std::string script;  // $1 is longint-cli, run in the folder
        std::string status;
        std::string err;
        std::string file;  // what "f" holds afterwards
    };
    for (const Case& c : std::vector<Case>{
             {"\"$1\" sqrt 2 --places 1000000 --output f", "0", "", line},
             {"chmod 640 f; \"$1\" sqrt 2 --places 1000000 --output=f && stat -c %a f >&2", "0", "640\n",
              line},
             {"echo old >target; rm f; ln -s target f; "
              "\"$1\" sqrt 2 --places 1000000 --output f && cat target >&2; test -L f",
              "0", line, line},
             {"prlimit --fsize=100000 \"$1\" sqrt 2 --places 1000000 --output f", "1",
              "longint-cli: cannot write to 'f': File too large\n", "old\n"},
             // Stopped while it computes (10^8 places took 0.8 s in all on a processor with the 52-bit
             // multiply-add, and was writing by the half second where tests ran side by side).
             {"\"$1\" sqrt 2 --places 300000000 --output f & pid=$!; sleep 0.5; kill -TERM $pid; wait $pid",
              "143", "longint-cli: terminated (SIGTERM)\n", "old\n"},
             {"\"$1\" sqrt 2 --output /dev/full", "1",
              "longint-cli: cannot write to '/dev/full': No space left on device\n", "old\n"},
             {"\"$1\" sqrt 2 --output no/such/folder/f", "1",
              "longint-cli: cannot write to 'no/such/folder/f': No such file or directory\n", "old\n"},
             // A name for one of the process's descriptors is that descriptor, as the shell opened it.
             {"\"$1\" factorial 5 --output /dev/stdout >>f", "0", "", "old\n120\n"},
             {"\"$1\" factorial 5 --output /dev/stderr 2>>f", "0", "", "old\n120\n"},
             {"\"$1\" factorial 5 --output /dev/fd/3 3>>f", "0", "", "old\n120\n"},
             {"ln -s /proc/self/fd/1 out; \"$1\" factorial 5 --output out >f", "0", "", "120\n"},
             {"\"$1\" factorial 5 --output /dev/fd/7", "1",
              "longint-cli: cannot write to '/dev/fd/7': Bad file descriptor\n", "old\n"},
         }) {
        const Folder run;
        RunScript("echo old >f; { " + c.script + "; } 2>err; echo $? >status; "
                  "ls -a | grep -c '^\\.f\\.' >temporaries; true",
                  run);
        EXPECT_EQ(run.Read("status"), c.status + "\n") << c.script;
        EXPECT_EQ(run.Read("err"), c.err) << c.script;
        EXPECT_EQ(run.Read("f"), c.file) << c.script;
        EXPECT_EQ(run.Read("temporaries"), "0\n") << c.script;
    }
}

// A file the user may write, in a folder that takes no new file: the line cannot go to the temporary
// file beside it, and the message says that the folder is why. Needs root, to run as another user.
TEST(Cli, AFolderThatTakesNoNewFileIsNamed) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run longint-cli as another user";
    const Folder run;
    RunScript(
        "chmod 755 .; mkdir d; echo old >d/f; chmod 666 d/f; chmod 555 d; "
        "setpriv --reuid=65534 --regid=65534 --clear-groups \"$1\" sqrt 2 --output d/f 2>err; "
        "echo $? >status; true",
        run);
    EXPECT_EQ(run.Read("status"), "1\n");
    const std::string err = run.Read("err");
    EXPECT_EQ(
        err.rfind("longint-cli: cannot write to 'd/f': Permission denied (the line goes first to a new file "
                  "beside it, and '/",
                  0),
        0u)
        << err;
    EXPECT_NE(err.find("/d' takes none)\n"), std::string::npos) << err;
    EXPECT_EQ(run.Read("d/f"), "old\n");
}
