// The commands' entry points, shared by the window, the command line, the tests and the benchmarks.
#include "Commands.h"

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

ResultLine SqrtResult(int places, int value, Method method, ComputeContext& context) {
    CheckRadicand(value);
    return method == Method::Fast ? EngineSqrtResult(places, value, context)
                                  : ResultLine(ClassicalSqrtLine(places, value, context));
}

ResultLine FactorialResult(int n, Method method, ComputeContext& context) {
    return method == Method::Fast ? EngineFactorialResult(n, context)
                                  : ResultLine(ClassicalFactorialLine(n, context));
}

std::string SqrtLine(int places, int value, Method method, ComputeContext& context) {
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
