// One way to run every command: check the inputs, refuse what will not fit, estimate, compute, verify, give the line.
//
// A command is a plan: what its line will be, the memory it needs at its peak with
// and without its check, the time it will take, and its compute and check. The window
// and the command line make a plan from their inputs, refuse it or ask about it, and
// run it; adding a command means one more plan here.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "Commands.h"
#include "ResultLine.h"
#include "ResultSize.h"
#include "Verify.h"

struct CommandPlan {
    std::string name;                   // "sqrt", "factorial", "eval", "root"
    double digits = 0;                  // digits of the line
    double largestDigits = 0;           // the longest value on the way, where the refusal names it instead
    double peakBytes = 0;               // computing, the line's text aside
    double checkPeakBytes = 0;          // checking, the line's text and limbs beside it; 0 without a check
    double seconds = 0;                 // computing
    double checkSeconds = 0;            // checking
    // The check's work in the engine's progress units, where it reports its progress: the job's
    // fraction then runs over the computation and the check, each its share of the time.
    double checkWork = 0;
    Method method = Method::Fast;
    double classicalSeconds = 0;        // the reference method's time, refused beyond an hour
    std::function<ResultLine(engine::ComputeContext&)> compute;
    // Empty unless the plan was made to verify.
    std::function<Verdict(const ResultLine& line, engine::ComputeContext&)> check;
};

// Whether the line's text is held whole (the window's memo) or written a piece at a
// time from its limbs (the command line).
enum class LineText { Held, Streamed };

// The memory the plan needs at its peak (the check's included when it has one): the
// process's own, the computation's, and the line's text when it is held; and its time.
// The plans; each checks its inputs first and throws for the user to read: ERangeError
// (a negative radicand), ESyntaxError, EMathError (a fault among an expression's small values).

// √value to `places` places; factorial n: the commands' 32-bit forms, by either method. The
// fast root is planned lean (RootMemory::kLean, then kLeanest) where it would not fit in `available`
// otherwise, with its line's text as `text` has it.
CommandPlan SqrtPlan(std::int64_t places, int value, Method method, bool verify, LineText text = LineText::Held,
                     const Headroom& available = MemoryHeadroom());
CommandPlan FactorialPlan(int n, Method method, bool verify);
// The k-th root (k >= 1) to `places` places (0 for none) of any integer or expression:
// the integer part, and when the value is not a perfect k-th power a point and the
// places, truncated; an odd root of a negative value is negative. For k = 2 and a
// value that is a 32-bit integer, the line and message of SqrtPlan.
CommandPlan RootPlan(std::int64_t places, std::uint64_t k, std::string value, bool verify);
// The exact value of an expression (Expression.h), one line of digits, '-' first when negative.
CommandPlan EvalPlan(std::string expression, bool verify);

double PlanBytes(const CommandPlan& plan, LineText text = LineText::Held);
double PlanSeconds(const CommandPlan& plan);

// Throws ERangeError, with the size of the result, when the plan needs more memory than
// `available` (the check included), or, by the classical method, more than an hour.
void RefuseIfTooLarge(const CommandPlan& plan, LineText text = LineText::Held,
                      const Headroom& available = MemoryHeadroom());

// The line, computed and then checked when the plan has a check, under `context`.
// `checked` tells what the check found (empty without one). Throws EResultCheckFailed
// when the check fails, Cancelled when the context is cancelled.
struct CommandResult {
    ResultLine line;
    std::string checked;
};
CommandResult RunPlan(const CommandPlan& plan, engine::ComputeContext& context);
