// The reference methods, quadratic in the length of the result: n! by MulInt, √ digit by digit.
#include "Classical.h"

#include <cassert>
#include <cmath>

#include "Convert.h"
#include "LongInt.h"

namespace {

// The work of step i of a loop of n whose steps grow linearly: the total is about n²/2.
void ReportStep(double i, double n, engine::ComputeContext& context) {
    context.CheckCancelled();
    if (i == 1) context.SetWorkTotal(n * n / 2);
    context.AddWork(i);
}

}  // namespace

std::string ClassicalFactorialLine(int n, engine::ComputeContext& context) {
    LongInt f(1);
    for (int i = 1; i <= n; ++i) {
        ReportStep(i, n, context);
        f.MulInt(i);
    }
    return f.ToText();
}

std::string ClassicalSqrtLine(int places, int value, engine::ComputeContext& context) {
    assert(value >= 0);
    // Integer part in floating point: exact for every non-negative 32-bit value.
    const int s = static_cast<int>(std::sqrt(static_cast<double>(value)));
    LongInt root(s);
    LongInt rem(static_cast<int>(value - std::pow(static_cast<double>(s), 2.0)));
    LongInt trial(0);
    std::string out = root.ToText();

    if (Compare(rem, LongInt(0)) == 0) return out;  // a perfect square has no point

    // Loop invariant, p the root so far: root = 2p and 0 <= rem = value·100^k - p² <= 2p.
    out += '.';
    root.Add(root);
    for (int i = 0; i < places; ++i) {
        ReportStep(i + 1, places, context);
        rem.MulInt(100);
        root.MulInt(10);  // root = 20p: the next digit x fits when (20p + x)·x <= rem
        if (Compare(rem, root) != 1) {
            out += '0';
            continue;
        }
        for (int d = 2; d <= 10; ++d) {
            trial.Assign(root);
            trial.AddInt(d);
            trial.MulInt(d);
            if (Compare(rem, trial) == -1) {  // d is one too many
                const int x = d - 1;
                trial.Assign(root);
                trial.AddInt(x);
                trial.MulInt(x);
                root.AddInt(2 * x);
                rem.Sub(trial);
                out += IntToStr(x);
                break;
            }
        }
    }
    return out;
}
