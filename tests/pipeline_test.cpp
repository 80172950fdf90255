// The commands' plans: refusals by size and time, estimates that count the check, and the run with its check.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "Exception.h"
#include "Expression.h"
#include "Pipeline.h"
#include "WorkWeights.h"

using engine::ComputeContext;

namespace {

// The refusal's message, or "" when the plan is accepted.
std::string Refusal(const CommandPlan& plan, const Headroom& available) {
    try {
        RefuseIfTooLarge(plan, LineText::Held, available);
    } catch (const ERangeError& e) {
        return e.what();
    }
    return "";
}

TEST(Pipeline, RefusesWhatMemoryCannotHoldAndClassicalJobsOverAnHour) {
    const double gigabyte = 1e9;
    struct Case {
        std::function<CommandPlan()> plan;
        Headroom available;
        std::string message;  // a part of the refusal, or "" for none
    };
    for (const Case& c : std::vector<Case>{
             {[] { return SqrtPlan(2147483647, 16, Method::Fast, false); }, gigabyte, ""},
             // a limit of the process is named, and one already reached says so
             {[] { return FactorialPlan(10000000, Method::Fast, false); },
              Headroom(0.1 * gigabyte, "ulimit -v"), "this process may take 100 MB more (ulimit -v)."},
             {[] { return FactorialPlan(10000000, Method::Fast, false); }, Headroom(1000, "ulimit -v"),
              "this process may take no more (ulimit -v)."},
             {[] { return SqrtPlan(2147483647, 0, Method::Classical, false); }, gigabyte, ""},
             {[] { return SqrtPlan(2147483647, 2, Method::Fast, false); }, gigabyte,
              "The result would be 2,147,483,648 digits long and need about "},  // as the processor's plan
                                                                                 // has it
             {[] { return FactorialPlan(2147483647, Method::Fast, false); }, gigabyte, "19,107,526,"},
             {[] { return SqrtPlan(100000, 2, Method::Classical, false); }, gigabyte, ""},
             {[] { return SqrtPlan(1000000, 2, Method::Classical, false); }, gigabyte,
              "The classical method would take about 3 hours for this result of 1,000,001 digits; the fast "
              "method gives the same line in far less time."},
             {[] { return SqrtPlan(2147483647, 2, Method::Classical, false); }, 1e12 * gigabyte,
              "about 1,344 years"},
             {[] { return FactorialPlan(100000, Method::Classical, false); }, gigabyte, ""},
             {[] { return FactorialPlan(1000000, Method::Classical, false); }, gigabyte, "about 103 minutes"},
             // a root's check holds its wrapped square's scratch beside the line's limbs
             {[] { return SqrtPlan(10000000, 2, Method::Fast, true); }, 0.2 * gigabyte, ""},
             {[] { return SqrtPlan(100000000, 2, Method::Fast, true); }, 0.25 * gigabyte,
              "100,000,001 digits long"},
             {[] { return SqrtPlan(2147483647, 16, Method::Fast, true); }, 0.01 * gigabyte, ""},
             // expressions: the size is known before any work, whatever the intermediate values
             {[] { return EvalPlan("10^10^10", false); }, 20 * gigabyte,
              "The result would be 10,000,000,001 digits long"},
             {[] { return EvalPlan("(10^10^10) % 7", false); }, 20 * gigabyte,
              "A value on the way to the result would be 10,000,000,001 digits long"},
             {[] { return EvalPlan("10^10^20", false); }, 20 * gigabyte,
              "The result would be about 10^20 digits long, more than any machine's memory; this machine has "
              "20.0 GB free."},
             {[] { return EvalPlan("2^(10^1001)", false); }, 20 * gigabyte,
              "The result would be more than 10^1,000 digits long, more than any machine's memory"},
             {[] { return EvalPlan("10^10^6 + 1", false); }, gigabyte, ""},
             {[] { return RootPlan(1000000000, 3, "10^100+1", false); }, gigabyte,
              "The result would be 1,000,000,034 digits long"},
             // a root of high degree: a short line, from a value 10^(k·places) times longer
             {[] { return RootPlan(100, 99999999999, "2", false); }, gigabyte,
              "A value on the way to the result would be 9,999,999,999,901 digits long"},
         }) {
        const std::string message = Refusal(c.plan(), c.available);
        if (c.message.empty())
            EXPECT_EQ(message, "");
        else
            EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST(Pipeline, TheCheckCountsInTheEstimates) {
    for (const auto& make : std::vector<std::function<CommandPlan(bool)>>{
             [](bool verify) { return SqrtPlan(10000000, 2, Method::Fast, verify); },
             [](bool verify) { return FactorialPlan(1000000, Method::Fast, verify); },
             [](bool verify) { return RootPlan(1000000, 3, "10^1000+7", verify); },
             [](bool verify) { return EvalPlan("(10^100000+7)*(10^100000+9)", verify); },
         }) {
        const CommandPlan plain = make(false), checked = make(true);
        SCOPED_TRACE(plain.name);
        EXPECT_FALSE(plain.check);
        ASSERT_TRUE(checked.check);
        EXPECT_GT(PlanSeconds(checked), PlanSeconds(plain));
        EXPECT_GE(PlanBytes(checked), PlanBytes(plain));
        EXPECT_GT(checked.checkPeakBytes, 0);
        // A line written a piece at a time needs no room for its text; the memo's does,
        // once the computation's scratch is given back.
        EXPECT_LE(PlanBytes(plain, LineText::Streamed), PlanBytes(plain, LineText::Held));
        EXPECT_GT(PlanBytes(plain, LineText::Held), plain.digits);
    }
}

TEST(Pipeline, RunsTheComputeThenTheCheck) {
    ComputeContext context;
    struct Case {
        CommandPlan plan;
        std::string line;
    };
    for (Case& c : std::vector<Case>{
             {SqrtPlan(10, 2, Method::Fast, true), "1.4142135623"},
             {FactorialPlan(10, Method::Fast, true), "3628800"},
             {RootPlan(10, 2, "2", true), "1.4142135623"},
             {RootPlan(10, 2, "10^20*2", true), "14142135623.7309504880"},
             {RootPlan(5, 3, "-1000", true), "-10"},
             {RootPlan(0, 3, "-1001", true), "-10."},
             {EvalPlan("-(2^70)", true), "-1180591620717411303424"},
         }) {
        SCOPED_TRACE(c.line);
        const CommandResult result = RunPlan(c.plan, context);
        EXPECT_EQ(result.line.Text(context), c.line);
        EXPECT_NE(result.checked, "");
    }
    // A check that finds the line wrong: the line is not given.
    for (CommandPlan plan : {EvalPlan("6*7", true), RootPlan(3, 3, "10^10", true), RootPlan(3, 3, "8", true)}) {
        plan.compute = [compute = plan.compute](ComputeContext& c) {
            std::string line = compute(c).Text(c);  // 42, 2154.434, 2
            line.back() = static_cast<char>(line.back() == '9' ? '0' : line.back() + 1);
            return ResultLine(line);
        };
        EXPECT_THROW(RunPlan(plan, context), EResultCheckFailed) << plan.name;
    }
}

TEST(Pipeline, InputsAreCheckedWhenThePlanIsMade) {
    EXPECT_THROW(SqrtPlan(10, -1, Method::Fast, false), ERangeError);
    EXPECT_THROW(EvalPlan("1+", false), ESyntaxError);
    EXPECT_THROW(EvalPlan("1/0", false), EMathError);
    EXPECT_THROW(RootPlan(10, 0, "5", false), ERangeError);
    EXPECT_THROW(RootPlan(10, 2, "2*", false), ESyntaxError);
    ComputeContext context;
    EXPECT_THROW(RunPlan(RootPlan(10, 2, "-(10^20)", false), context), ERangeError);  // negative when computed
}

}  // namespace

// Where the fast root would not fit, the plan takes the lean one: its last product in slices and its
// check from the pieces' products; a job that fits neither way is refused with the lean one's size.
// A root's check reports the work its plan counts, fast and lean, so that the job's one fraction runs
// through the check at its pace; the check's part starts where the computation's reports end, and the
// line, written once the check is done, takes the last part: the fraction ends at the end of it.
TEST(Pipeline, ARootsCheckReportsItsPlannedWork) {
    for (const double room : {1e15, 1.0}) {  // fast, then lean
        CommandPlan plan = SqrtPlan(3'000'000, 2, Method::Fast, true, LineText::Streamed, Headroom(room));
        double checkDone = 0, checkEnd = 0;
        plan.check = [check = plan.check, &checkDone, &checkEnd](const ResultLine& line, ComputeContext& c) {
            const Verdict verdict = check(line, c);
            checkDone = c.WorkDone();
            checkEnd = c.Fraction();
            return verdict;
        };
        ComputeContext context;
        const CommandResult result = RunPlan(plan, context);
        EXPECT_NEAR(checkDone / plan.checkWork, 1.0, 0.2) << "lean " << (room == 1.0);
        EXPECT_GT(checkEnd, 0.9) << room;
        // The line's writing, its time's share of the whole, is still to come.
        const double lineShare = engine::Weights().seconds * engine::Weights().decimal *
                                 std::ceil(plan.digits / engine::kLimbDigits) /
                                 (plan.seconds + plan.checkSeconds);
        const double beforeLine = context.Fraction();
        EXPECT_NEAR(beforeLine, 1 - lineShare, 0.5 * lineShare) << room;
        result.line.Write([](std::string_view) { return true; }, context);
        EXPECT_GT(context.Fraction(), 1 - 0.1 * lineShare) << room;
    }
}

// The root and its check, which runs once the root has given back all but its line, each take the
// fastest of their ways that fits: where the fast root does not fit, the check may still square fast.
TEST(Pipeline, TheRootAndItsCheckFitApart) {
    const std::int64_t places = 10'000'000'000;
    const auto planFor = [&](double room, bool verify) {
        return SqrtPlan(places, 2, Method::Fast, verify, LineText::Streamed, Headroom(room));
    };
    const CommandPlan fast = planFor(1e15, true);
    CommandPlan fastCheck = fast;
    fastCheck.peakBytes = 0;  // the fast check's bytes alone
    const double noFastRoot = PlanBytes(planFor(1e15, false), LineText::Streamed) * 0.999;
    const double noFastCheck = PlanBytes(fastCheck, LineText::Streamed) * 0.999;
    ASSERT_LT(noFastCheck, noFastRoot);
    const CommandPlan leanRoot = planFor(noFastRoot, true), leanBoth = planFor(noFastCheck, true);
    EXPECT_GT(leanRoot.seconds, fast.seconds);
    EXPECT_EQ(leanRoot.checkWork, fast.checkWork);
    EXPECT_EQ(leanBoth.seconds, leanRoot.seconds);
    EXPECT_GT(leanBoth.checkWork, fast.checkWork);
    EXPECT_NO_THROW(RefuseIfTooLarge(leanRoot, LineText::Streamed, Headroom(noFastRoot)));
    EXPECT_NO_THROW(RefuseIfTooLarge(leanBoth, LineText::Streamed, Headroom(noFastCheck)));
}

// Each room just below a plan's bytes takes a leaner, slower root that fits it, until none is left: then
// the leanest is refused. The rooms come from the plans, as the estimates differ from processor to
// processor: fast, lean and leanest without the check, where the root sets the peak.
TEST(Pipeline, ARootThatWouldNotFitIsPlannedLean) {
    const double places = 1e10;
    for (const bool verify : {false, true}) {
        const auto planFor = [&](const Headroom& room) {
            return SqrtPlan(places, 2, Method::Fast, verify, LineText::Streamed, room);
        };
        CommandPlan wider = planFor(Headroom(1e15));
        int roots = 1;
        for (;;) {
            const Headroom room(PlanBytes(wider, LineText::Streamed) * 0.999);
            const CommandPlan leaner = planFor(room);
            if (PlanBytes(leaner, LineText::Streamed) > room.bytes) {
                EXPECT_THROW(RefuseIfTooLarge(leaner, LineText::Streamed, room), ERangeError) << verify;
                break;
            }
            EXPECT_GT(PlanSeconds(leaner), PlanSeconds(wider)) << verify << ", root " << roots;
            EXPECT_NO_THROW(RefuseIfTooLarge(leaner, LineText::Streamed, room)) << verify;
            wider = leaner;
            ++roots;
        }
        if (!verify) {
            EXPECT_EQ(roots, 3);
        }
        EXPECT_GE(roots, 2) << verify;
    }
}

// An expression's n! holds what the factorial command holds: the engine's estimate counts the result, and
// its copy shifted by the factors of ten comes once the scratch is given back (counted twice, eval
// 1000000000! was refused where factorial 1000000000 runs).
TEST(Pipeline, AnExpressionsFactorialIsPlannedAsTheCommandIs) {
    for (const int n : {1'000'000, 100'000'000, 1'000'000'000}) {
        const double command = PlanBytes(FactorialPlan(n, Method::Fast, false), LineText::Streamed);
        const double expression = PlanBytes(EvalPlan(std::to_string(n) + "!", false), LineText::Streamed);
        EXPECT_GE(expression, command) << n;
        EXPECT_LT(expression, 1.3 * command) << n;
    }
}
