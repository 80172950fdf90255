// longint-cli end to end: the printed line, the defaults, and the refusal of bad input.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Result {
    int status = -1;
    std::string out, err;
};

std::string Quote(const std::string& arg) {
    std::string quoted = "'";
    for (const char c : arg) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Files of this process's own: tests run side by side, and other builds share the temporary folder.
std::string TempStem() { return ::testing::TempDir() + "cli_" + std::to_string(::getpid()); }

Result RunCli(const std::vector<std::string>& args) {
    const std::string stem = TempStem();
    const std::string out = stem + "_out.txt", err = stem + "_err.txt";
    std::string command = Quote(LONGINT_CLI);
    for (const std::string& arg : args) command += " " + Quote(arg);
    command += " >" + Quote(out) + " 2>" + Quote(err) + " </dev/null";
    const int raw = std::system(command.c_str());
    Result result;
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    return result;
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
             {{"factorial", "0"}, "1"},
             {{"factorial", "-5"}, "1"},
             {{"factorial", "25"}, "15511210043330985984000000"},
             {{"sqrt", "10", "--places", "20", "--method", "classical"}, "3.16227766016837933199"},
             {{"sqrt", "10", "--places=20", "--method=fast"}, "3.16227766016837933199"},
             {{"factorial", "20", "--method", "classical"}, "2432902008176640000"},
         }) {
        const Result r = RunCli(c.args);
        EXPECT_EQ(r.status, 0) << c.args[0];
        EXPECT_EQ(r.out, c.line + "\n") << c.args[0];
        EXPECT_EQ(r.err, "");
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
             {{"sqrt", "abc"}, "'abc' is not a valid integer value"},
             {{"sqrt", "--places", "x1"}, "'x1' is not a valid integer value"},
             {{"sqrt", "--places"}, "--places needs a value"},
             {{"sqrt", "--method", "slow"}, "unknown method 'slow'"},
             {{"factorial", "--method"}, "--method needs a value"},
             {{"sqrt", "2", "3"}, "unexpected argument '3'"},
             {{"sqrt", "--digits", "3"}, "unknown option '--digits'"},
             {{"sqrt", "-4"}, "Cannot take the square root of -4"},
             {{"sqrt", "2147483648"}, "'2147483648' is not a valid integer value"},
             {{"factorial", "abc"}, "'abc' is not a valid integer value"},
             {{"factorial", "1.5"}, "'1.5' is not a valid integer value"},
             {{"factorial", "5", "6"}, "unexpected argument '6'"},
             {{"factorial", "--fast"}, "unknown option '--fast'"},
         }) {
        const Result r = RunCli(c.args);
        const std::string what = c.args.empty() ? "(none)" : c.args.back();
        EXPECT_EQ(r.status, 2) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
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

TEST(Cli, ResultsTooLargeForMemoryAreRefused) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"factorial", "2147483647"}, {"factorial", "2147483647", "--method", "classical"}}) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("The result would be 19,107,526,"), std::string::npos) << r.err;
    }
}

TEST(Cli, CtrlCStopsALongComputation) {
    const std::string stem = TempStem();
    const std::string script = Quote(LONGINT_CLI) + " sqrt 2 --places 200000000 >" + Quote(stem + "_out.txt") +
                               " 2>" + Quote(stem + "_err.txt") +
                               " & pid=$!; sleep 0.5; kill -INT $pid; wait $pid; echo $? >" +
                               Quote(stem + "_status.txt");
    ASSERT_EQ(std::system(("sh -c " + Quote(script)).c_str()), 0);
    EXPECT_EQ(ReadFile(stem + "_status.txt"), "130\n");
    EXPECT_EQ(ReadFile(stem + "_out.txt"), "");
    EXPECT_EQ(ReadFile(stem + "_err.txt"), "longint-cli: interrupted\n");
}

TEST(Cli, HelpPrintsUsage) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"sqrt", "--help"}, {"-h"}}) {
        const Result r = RunCli(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("Usage"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
