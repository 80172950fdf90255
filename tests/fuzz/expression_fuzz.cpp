// libFuzzer target: the expression parser on any bytes, and the evaluation of short results with every step checked.
//
// Whatever the input, parsing either gives an expression or a syntax error; an
// expression whose size pass finds it short is evaluated with each operation
// checked by independent means, so a wrong result aborts as a crash would.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ComputeContext.h"
#include "Exception.h"
#include "Expression.h"
#include "Verify.h"

using engine::ComputeContext;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        Expression expression(text);
        const Expression::Estimate estimate = expression.Size();
        // Short values only: a fuzzer's 9^9^9 is refused, as the front ends refuse it.
        if (estimate.largestDigits > 5000 || estimate.work > 1e7) return 0;
        engine::ComputeContext context(engine::ComputeOptions{1});
        expression.Evaluate(context, MakeStepCheck());
    } catch (const ESyntaxError&) {
    } catch (const EMathError&) {
    } catch (const EResultCheckFailed&) {
        std::abort();  // a wrong result
    }
    return 0;
}
