// The plans of the commands, their refusal and their run.
#include "Pipeline.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "Convert.h"
#include "Convolution.h"
#include "DecimalText.h"
#include "Exception.h"
#include "Expression.h"
#include "Integer.h"
#include "LargePages.h"
#include "Multiply.h"
#include "MultiplyPlan.h"
#include "Powers.h"
#include "StatusText.h"
#include "WorkWeights.h"

using engine::ComputeContext;

namespace {

// What the process holds whatever it computes: its code, stacks and buffers. The smallest commands
// of longint-cli, linked statically, peak at 2.4 to 2.9 MB resident (`eval 1`, `factorial 100`,
// `sqrt 2 --places 10000`); from 10^3 to 10^7 digits, sqrt, factorial and eval with and without
// their checks, no job's peak stood more than 2.4 MB above the rest of its plan.
constexpr double kProcessBytes = 3.0e6;
// What the allocator keeps resident beside the live blocks at a long job's peak (the freed ones of
// its heap), as a share of them: measured up to 0.11% (the resident peak of the lean root to
// 3·10^9 places stood 12.4 MB above its heap's, 5.93 GB); 0.2% is counted.
constexpr double kAllocatorShare = 0.002;
// The freed blocks the heap keeps resident beside a job's live ones: only those below the mapping
// threshold (UseOneAllocatorArena), in holes between live blocks and at the heap's top up to the trim
// threshold. Measured up to 2.4 MB above the heap's peak counted in the process (eval 1000000!/999990!;
// 0.4 MB for 3^20959031 and binomial(2·10^7, 10^7), 1.7 MB for 5000000!/4999000!). `block`: the
// largest block a job frees beside its peak, twice which where that is less. (With glibc's threshold
// free to grow to 32 MiB, twice the largest block below it: the fifth root of 7 to 3·10^7 places stood
// 46 MB above its heap's peak of 456.7 MB, √2 to 3·10^8 places by the lean root 71 MB above its heap's
// 580.6 MB, heaptrack.)
constexpr double kHeapHolesBytes = 3.0e6;
double HeapTopBytes(double block) { return std::min(2 * block, kHeapHolesBytes); }

double Limbs(double digits) { return std::ceil(digits / engine::kLimbDigits); }

// A lean root's peak, its last product's, counts each block held there exactly; the inverse root's
// Newton steps before it free blocks of half its length, a quarter, ... The fast root's count has room
// for them (its arena, kept from the last difference into the last product, counted whole beside it).
double LeanRootHeapTopBytes(double digits, engine::RootMemory memory) {
    if (memory == engine::RootMemory::kFast) return 0;
    return HeapTopBytes(4 * Limbs(digits) / 2);  // the inverse root's length, about half the root's
}
std::size_t LimbCount(double digits) { return static_cast<std::size_t>(std::min(Limbs(digits), 1e15)); }

// Whether the last `count` decimal digits of r are zeros.
bool EndsInZeros(const engine::Limbs& r, std::size_t count) {
    std::size_t i = 0;
    for (; count >= engine::kLimbDigits; count -= engine::kLimbDigits, ++i)
        if (i < r.size() && r[i] != 0) return false;
    engine::Limb tens = 1;
    for (std::size_t k = 0; k < count; ++k) tens *= 10;
    return i >= r.size() || r[i] % tens == 0;
}

}  // namespace

namespace {

// The root by one way of spending memory, and its check by another (each fast, lean or leanest: see
// RootMemory; the check is fast or lean).
CommandPlan SqrtPlanWith(std::int64_t places, int value, Method method, bool verify, engine::RootMemory root,
                         engine::RootMemory check) {
    CommandPlan plan;
    plan.name = "sqrt";
    plan.method = method;
    const auto whole =
        static_cast<long long>(std::llround(std::sqrt(std::max(0.0, static_cast<double>(value)))));
    plan.digits =
        LineDigits(SqrtLineLength(places, value), whole * whole != value);  // a perfect square has no point
    plan.peakBytes = SqrtMemory(places, value, method, root) + LeanRootHeapTopBytes(plan.digits, root);
    plan.seconds = EstimatedSqrtSeconds(places, value, method, root);
    plan.classicalSeconds = method == Method::Classical ? ClassicalSqrtSeconds(places, value) : 0;
    plan.compute = [=](ComputeContext& c) { return SqrtResult(places, value, method, c, root); };
    if (verify) {
        // The check reads the line back a piece at a time, beside its limbs (a reference method's line
        // is its text, read back into limbs of the check's own).
        plan.checkPeakBytes =
            4 * Limbs(plan.digits) + VerifySqrtPeakBytes(plan.digits, check, method == Method::Classical);
        plan.checkWork = VerifySqrtWork(plan.digits, check);
        plan.checkSeconds = SecondsForWork(plan.checkWork);
        plan.check = [=](const ResultLine& line, ComputeContext& c) {
            return VerifySqrtLine(line, places, value, check, c);
        };
    }
    return plan;
}

}  // namespace

CommandPlan SqrtPlan(std::int64_t places, int value, Method method, bool verify, LineText text,
                     const Headroom& available) {
    CheckRadicand(value);
    using engine::RootMemory;
    if (method != Method::Fast)
        return SqrtPlanWith(places, value, method, verify, RootMemory::kFast, RootMemory::kFast);
    // The root, then its check once the root has given back all but its line: each the fastest of its
    // ways that fits, else the one that takes least (whose size the refusal quotes).
    const auto rootBytes = [&](RootMemory way) {
        return PlanBytes(SqrtPlanWith(places, value, method, false, way, way), text);
    };
    const auto checkBytes = [&](RootMemory way) {
        CommandPlan plan = SqrtPlanWith(places, value, method, true, way, way);
        plan.peakBytes = 0;  // the check's peak alone, beside the line
        return PlanBytes(plan, text);
    };
    RootMemory root = RootMemory::kLeanest, check = RootMemory::kLean;
    for (const RootMemory way : {RootMemory::kFast, RootMemory::kLean, RootMemory::kLeanest})
        if (rootBytes(way) <= available.bytes) {
            root = way;
            break;
        }
    if (verify && checkBytes(RootMemory::kFast) <= available.bytes) check = RootMemory::kFast;
    return SqrtPlanWith(places, value, method, verify, root, check);
}

CommandPlan FactorialPlan(int n, Method method, bool verify) {
    CommandPlan plan;
    plan.name = "factorial";
    plan.method = method;
    plan.digits = FactorialLineLength(n);
    plan.peakBytes = FactorialMemory(n, method);
    plan.seconds = EstimatedFactorialSeconds(n, method);
    plan.classicalSeconds = method == Method::Classical ? ClassicalFactorialSeconds(n) : 0;
    plan.compute = [=](ComputeContext& c) { return FactorialResult(n, method, c); };
    if (verify) {
        plan.checkPeakBytes = plan.digits + 4 * Limbs(plan.digits) + 1e6;
        // n! modulo the primes, the line's text and its residues.
        const engine::WorkWeights& w = engine::Weights();
        plan.checkWork = w.factorialCheck * std::max(0, n) + w.decimal * Limbs(plan.digits) +
                         w.textResidue / engine::kLimbDigits * plan.digits;
        plan.checkSeconds = SecondsForWork(plan.checkWork);
        plan.check = [=](const ResultLine& line, ComputeContext& c) {
            return VerifyFactorialLine(line.Text(c), n, c);
        };
    }
    return plan;
}

CommandPlan RootPlan(std::int64_t places, std::uint64_t k, std::string valueText, bool verify) {
    if (k == 2)
        if (const auto small = TryStrToInt(valueText)) return SqrtPlan(places, *small, Method::Fast, verify);
    if (k == 0) throw ERangeError("A root's degree must be 1 or more.");
    // The message's quote of the value, without the blanks around it; the text itself goes to the expression.
    const std::string quoted = QuoteForMessage(WithoutOuterBlanks(valueText));
    auto expression = std::make_shared<Expression>(std::move(valueText));
    const Expression::Estimate value = expression->Size(verify);
    const std::size_t decimals = static_cast<std::size_t>(std::max<std::int64_t>(places, 0));
    const double scaled = value.resultDigits + static_cast<double>(k) * static_cast<double>(decimals);

    CommandPlan plan;
    plan.name = k == 2 ? "sqrt" : "root";
    plan.digits = LineDigits(std::floor(value.resultDigits / static_cast<double>(k)) + 2 + static_cast<double>(decimals), true);
    // Where the value scaled by 10^(k·places) dwarfs the root (a high degree), the refusal names it.
    if (const double longest = std::max(value.largestDigits, scaled); longest > 10 * plan.digits)
        plan.largestDigits = longest;
    const double valueBytes = 4 * Limbs(value.resultDigits), scaledBytes = 4 * Limbs(scaled);
    plan.peakBytes = std::max(value.peakBytes, valueBytes + scaledBytes + HeapTopBytes(scaledBytes) +
                                                   engine::RootPeakBytes(LimbCount(scaled), k));
    const double work =
        value.work + engine::RootWork(LimbCount(scaled), k) + engine::Weights().decimal * Limbs(plan.digits);
    plan.seconds = SecondsForWork(work);
    auto kept = std::make_shared<engine::Integer>();  // the value, for the check
    plan.compute = [=](ComputeContext& c) {
        c.PlanWork(work);
        engine::Integer v = expression->Evaluate(c, verify ? MakeStepCheck() : Expression::StepCheck());
        if (v.negative && k % 2 == 0)
            throw ERangeError("Cannot take " + std::string(k == 2 ? "the square root" : "an even root") + " of " +
                              quoted + ": the value must not be negative.");
        if (verify) *kept = v;
        // A 32-bit value's square root goes by the engine's own method for it.
        if (k == 2 && v.magnitude.size() <= 1 && (v.IsZero() || v.magnitude[0] <= 2147483647u))
            return SqrtResult(places, v.IsZero() ? 0 : static_cast<int>(v.magnitude[0]), Method::Fast, c);
        engine::Limbs r = engine::Root(engine::ShiftUpDigits(v.magnitude, k * decimals, c), k, c);
        // A perfect k-th power's root is r / 10^places, and its line has no point.
        if (EndsInZeros(r, decimals)) {
            engine::Limbs s = engine::ShiftDownDigits(r, decimals, c);
            if (engine::Compare(engine::Power(s, k, c), v.magnitude) == 0) return ResultLine(v.negative, std::move(s));
        }
        return ResultLine(v.negative, std::move(r), 0, decimals);
    };
    if (verify) {
        plan.checkPeakBytes = plan.digits + 4 * Limbs(plan.digits) + 3 * scaledBytes +
                              engine::PowerPeakBytes(LimbCount(scaled));
        plan.checkSeconds = 2 * SecondsForWork(engine::PowerWork(LimbCount(scaled)));
        plan.check = [=](const ResultLine& line, ComputeContext& c) {
            return VerifyRootLine(line.Text(c), decimals, k, *kept, c);
        };
    }
    return plan;
}

CommandPlan EvalPlan(std::string text, bool verify) {
    const auto textBytes = static_cast<double>(text.size());
    auto expression = std::make_shared<Expression>(std::move(text));
    const Expression::Estimate estimate = expression->Size(verify);
    CommandPlan plan;
    plan.name = "eval";
    plan.digits = estimate.resultDigits;
    if (!estimate.largestIsResult) plan.largestDigits = estimate.largestDigits;
    // The values' blocks, freed as the operations go, leave holes in the heap.
    plan.peakBytes = estimate.peakBytes + HeapTopBytes(4 * Limbs(estimate.largestDigits));
    plan.seconds = SecondsForWork(estimate.work);
    auto fingerprint = std::make_shared<IntegerFingerprint>();
    plan.compute = [=, work = estimate.work](ComputeContext& c) {
        c.PlanWork(work);
        engine::Integer value = expression->Evaluate(c, verify ? MakeStepCheck() : Expression::StepCheck());
        if (verify) *fingerprint = Fingerprint(value, c);
        return ResultLine(value.negative, std::move(value.magnitude));
    };
    if (verify) {
        // The steps are checked as they are made, within the computation's peak; the roots' powers and
        // the gcds' divisions take about as long again as the operations they check. Then the line's
        // text is read back beside its limbs (the expression's text too, where it is still held) and
        // taken modulo the primes.
        plan.checkPeakBytes = 4 * Limbs(estimate.resultDigits) + estimate.resultDigits + textBytes + 1e6;
        plan.checkSeconds = plan.seconds + SecondsForWork(engine::Weights().textResidue /
                                                          engine::kLimbDigits * estimate.resultDigits);
        plan.check = [=](const ResultLine& line, ComputeContext& c) {
            return VerifyIntegerLine(line.Text(c), *fingerprint, c);
        };
    }
    return plan;
}

double PlanBytes(const CommandPlan& plan, LineText text) {
    // The line's text, made from its limbs while they are still held.
    const double limbs = Limbs(plan.digits), line = text == LineText::Held ? plan.digits + 4 * limbs : 0;
    const double compute = std::max(plan.peakBytes, line);
    // Beside the scratch the plans count: the transforms' tables, grown to the longest product (about
    // the line's length: a root's last product, n!'s last square).
    const double transforms = engine::TwiddleTableBytes(static_cast<std::size_t>(std::clamp(limbs, 1.0, 1e15)));
    return kProcessBytes + transforms +
           (1 + kAllocatorShare) * (plan.check ? std::max(compute, plan.checkPeakBytes) : compute);
}

double PlanSeconds(const CommandPlan& plan) { return plan.seconds + (plan.check ? plan.checkSeconds : 0); }

void RefuseIfTooLarge(const CommandPlan& plan, LineText text, const Headroom& available) {
    if (plan.largestDigits > plan.digits)
        CheckMemoryFits("A value on the way to the result", plan.largestDigits, PlanBytes(plan, text),
                        available);
    CheckMemoryFits("The result", plan.digits, PlanBytes(plan, text), available);
    if (plan.method == Method::Classical && plan.classicalSeconds > kClassicalSecondsLimit)
        CheckClassicalTime(plan.digits, plan.classicalSeconds);
}

CommandResult RunPlan(const CommandPlan& plan, ComputeContext& context) {
    // Where the check reports its progress, the computation takes its share of the time, the check the
    // rest. The computation's work counts the line's writing, which the front end does once the check
    // is done: that is the last part, and the check's runs from where the computation's reports end.
    const bool parts = plan.check && plan.checkWork > 0 && plan.seconds > 0;
    const double total = plan.seconds + plan.checkSeconds;
    const double share = parts ? plan.seconds / total : 1;
    const double lineWork = engine::Weights().decimal * Limbs(plan.digits);
    const double lineShare = parts ? std::min(share, engine::Weights().seconds * lineWork / total) : 0;
    context.BeginPart(0, share);
    CommandResult result{plan.compute(context), ""};
    if (plan.check) {
        // The computation's freed blocks, kept by the allocator, would otherwise count beside the check's.
        GiveBackFreedMemory();
        if (parts) {
            context.BeginPart(std::min(context.Fraction(), 1 - lineShare), 1 - lineShare);
            context.SetWorkTotal(plan.checkWork);
        }
        const Verdict verdict = plan.check(result.line, context);
        if (!verdict.passed) throw EResultCheckFailed(verdict.report);
        result.checked = verdict.report;
        if (parts) {
            context.BeginPart(1 - lineShare, 1);
            context.SetWorkTotal(lineWork);
        }
    }
    return result;
}
