// The commands' entry points, shared by the window, the command line, the tests and the benchmarks.
#include "Commands.h"

#include <cassert>
#include <limits>

#include "Classical.h"
#include "Convert.h"
#include "Engine.h"
#include "Exception.h"
#include "LargePages.h"

using engine::ComputeContext;

void CheckRadicand(int value) {
    if (value < 0)
        throw ERangeError("Cannot take the square root of " + IntToStr(value) +
                          ": the value must not be negative.");
}

ResultLine SqrtResult(std::int64_t places, int value, Method method, ComputeContext& context,
                      engine::RootMemory memory) {
    CheckRadicand(value);
    if (method == Method::Fast) return EngineSqrtResult(places, value, context, memory);
    // The classical method takes 32-bit place counts; its plans are refused long before (hours).
    assert(places <= std::numeric_limits<int>::max());
    return ResultLine(ClassicalSqrtLine(static_cast<int>(places), value, context));
}

ResultLine FactorialResult(int n, Method method, ComputeContext& context) {
    return method == Method::Fast ? EngineFactorialResult(n, context)
                                  : ResultLine(ClassicalFactorialLine(n, context));
}

std::string SqrtLine(std::int64_t places, int value, Method method, ComputeContext& context) {
    return SqrtResult(places, value, method, context).Text(context);
}

std::string FactorialLine(int n, Method method, ComputeContext& context) {
    return FactorialResult(n, method, context).Text(context);
}

engine::ComputeOptions CommandOptions() {
    engine::ComputeOptions options;
    options.arenaMemory = &LargePageArena();
    return options;
}
