// Result lengths from the inputs; memory from /proc/meminfo, the process's limits and its cgroup; the
// refusals.
#include "ResultSize.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "Convert.h"
#include "Exception.h"
#include "Expression.h"
#include "Factorial.h"
#include "LargePages.h"
#include "SquareRoot.h"
#include "StatusText.h"
#include "Verify.h"
#include "WorkWeights.h"

namespace {

// Bytes a command holds at its peak while it computes, its line's text aside: the
// fast engine's own peak (from its scratch contracts); the reference methods hold
// three numbers of one byte a digit and the line.
double PeakBytes(double length, double engineBytes, Method method) {
    return method == Method::Fast ? engineBytes : 5 * length;
}

std::string WithSeparators(double value) { return Grouped(static_cast<unsigned long long>(value)); }

std::string Bytes(double bytes) {
    char text[32];
    if (bytes >= 1e12)
        std::snprintf(text, sizeof text, "%.1f TB", bytes / 1e12);
    else if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else if (bytes >= 99.95e6)
        std::snprintf(text, sizeof text, "%.0f MB", bytes / 1e6);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

// Seconds per unit of work of the reference methods, measured on the 2-core
// development machine: a square root to P places takes about 9.2e-9·P² s, and
// n! by the product loop about 2.2e-9 s per digit of each partial product.
constexpr double kClassicalSqrtSecondsPerDigit2 = 9.2e-9;
constexpr double kClassicalFactorialSecondsPerDigit = 2.2e-9;

std::string Duration(double seconds) {
    const double minutes = seconds / 60, hours = minutes / 60, days = hours / 24, years = days / 365.25;
    if (years >= 2) return WithSeparators(std::round(years)) + " years";
    if (days >= 2) return WithSeparators(std::round(days)) + " days";
    if (hours >= 2) return WithSeparators(std::round(hours)) + " hours";
    return WithSeparators(std::ceil(minutes)) + " minutes";
}

constexpr double kUnlimited = std::numeric_limits<double>::infinity();

// The first number in a file, or nothing (a missing file, "max", no number).
bool ReadNumber(const std::string& path, double& value) {
    std::ifstream file(path);
    return static_cast<bool>(file >> value);
}

// The value of `key` in a memory.stat file ("inactive_file 123"), or 0.
double StatValue(const std::string& path, const std::string& key) {
    std::ifstream file(path);
    std::string name;
    double value = 0;
    while (file >> name >> value)
        if (name == key) return value;
    return 0;
}

// What one cgroup folder's limit leaves above its usage, v2 or v1 file names. The
// usage counts the page cache of files read and written; its inactive part is
// reclaimed before the limit is hit, so it counts as free.
double FolderHeadroom(const std::string& folder) {
    double limit = 0, usage = 0;
    if (ReadNumber(folder + "/memory.max", limit) && ReadNumber(folder + "/memory.current", usage))
        return std::max(0.0, limit - usage + StatValue(folder + "/memory.stat", "inactive_file"));
    if (ReadNumber(folder + "/memory.limit_in_bytes", limit) &&
        ReadNumber(folder + "/memory.usage_in_bytes", usage))
        return std::max(0.0, limit - usage + StatValue(folder + "/memory.stat", "total_inactive_file"));
    return kUnlimited;
}

// The address space the threads beyond the first map besides what they compute, private
// and writable, so counted by ulimit -d as well as ulimit -v: each one's stack, the stack
// limit (8 MiB where none is set; past 64 MiB the thread is unlikely to start, and the work
// goes on without it); the transforms' helper and the progress line's (or the window's
// task). They share the allocator's one arena (UseOneAllocatorArena). Measured: 10^7!
// peaks at 185 MB resident and 193 MB of address space. The transform arenas of the
// computing thread and of the helper, aligned to huge pages, map a little below them too.
double ThreadsAddressSpace() {
    constexpr double kMiB = 1 << 20;
    rlimit stack{};
    const double stackBytes = getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY
                                  ? std::min(static_cast<double>(stack.rlim_cur), 64 * kMiB)
                                  : 8 * kMiB;
    return 2 * stackBytes + 2 * ArenaAlignmentBytes();
}

// The least headroom of the folder `path` under `mount` and of each folder above
// it up to the mount itself; inside a container the mount may be the container's
// own cgroup while `path` names it from the host, so every level is looked at.
double HierarchyHeadroom(const std::string& mount, std::string path) {
    double least = kUnlimited;
    for (;;) {
        least = std::min(least, FolderHeadroom(mount + path));
        const std::size_t slash = path.find_last_of('/');
        if (slash == std::string::npos || path.empty()) return least;
        path.erase(slash);
    }
}

// The bytes a resource limit leaves above `used`, when the limit is set.
double RlimitHeadroom(int resource, double used) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kUnlimited;
    return std::max(0.0, static_cast<double>(limit.rlim_cur) - used);
}

// ⌊√value⌋ for value >= 0 (0 for a negative one), by the engine's integer square root.
std::uint64_t IntegerRoot(int value) {
    return engine::IntegerSqrt(static_cast<std::uint64_t>(std::max(0, value)));
}

// A perfect square's line is its root alone: no point, no decimals, no work.
bool IsPerfectSquare(int value) {
    const std::uint64_t root = IntegerRoot(value);
    return value >= 0 && root * root == static_cast<std::uint64_t>(value);
}

}  // namespace

double SqrtLineLength(std::int64_t places, int value) {
    const double rootDigits = static_cast<double>(std::to_string(IntegerRoot(value)).size());
    if (IsPerfectSquare(value)) return rootDigits;  // a perfect square's line has no point
    return rootDigits + 1 + static_cast<double>(std::max<std::int64_t>(0, places));
}

double FactorialLineLength(int n) {
    // log10(n!) = lgamma(n + 1) / ln 10.
    return n < 1 ? 1 : std::floor(std::lgamma(n + 1.0) / std::log(10.0)) + 1;
}

double EstimatedSqrtSeconds(std::int64_t places, int value, Method method, engine::RootMemory memory) {
    const double p = static_cast<double>(std::max<std::int64_t>(0, places));
    if (method == Method::Classical) return ClassicalSqrtSeconds(places, value);
    if (IsPerfectSquare(value)) return 0;
    return engine::Weights().rootPace * engine::Weights().seconds *
           engine::SquareRootWork(static_cast<std::size_t>(p), memory);
}

double EstimatedFactorialSeconds(int n, Method method) {
    if (n < 1) return 0;
    if (method == Method::Classical) return ClassicalFactorialSeconds(n);
    return engine::Weights().seconds * engine::FactorialWork(static_cast<std::uint32_t>(n));
}

double SqrtMemory(std::int64_t places, int value, Method method, engine::RootMemory memory) {
    const double engineBytes =
        IsPerfectSquare(value)
            ? 0
            : engine::SquareRootPeakBytes(static_cast<std::size_t>(std::max<std::int64_t>(0, places)), memory);
    return PeakBytes(SqrtLineLength(places, value), engineBytes, method);
}

double FactorialMemory(int n, Method method) {
    return PeakBytes(FactorialLineLength(n), engine::FactorialPeakBytes(std::max(0, n)), method);
}

std::string MemoryText(double bytes) { return Bytes(bytes); }

double CgroupHeadroom(const std::string& selfCgroup, const std::string& root) {
    // Lines "0::/path" (v2) and "4:memory:/path" or "4:cpu,memory:/path" (v1).
    double least = kUnlimited;
    std::ifstream file(selfCgroup);
    for (std::string line; std::getline(file, line);) {
        const std::size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = "," + line.substr(first + 1, second - first - 1) + ",";
        std::string path = line.substr(second + 1);
        if (path == "/") path.clear();
        if (controllers == ",,") {  // v2: mounted on the root, or beside v1 on root/unified
            least = std::min(least, HierarchyHeadroom(root, path));
            least = std::min(least, HierarchyHeadroom(root + "/unified", path));
        } else if (controllers.find(",memory,") != std::string::npos) {
            least = std::min(least, HierarchyHeadroom(root + "/memory", path));
        }
    }
    return least;
}

Headroom MemoryHeadroom() {
    double available = kUnlimited;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);) {
        std::istringstream fields(line);
        std::string key;
        double kib = 0;
        if (fields >> key >> kib && key == "MemAvailable:") available = kib * 1024;
    }
    const double page = static_cast<double>(sysconf(_SC_PAGESIZE));
    if (available == kUnlimited) available = static_cast<double>(sysconf(_SC_AVPHYS_PAGES)) * page;

    // /proc/self/statm: pages of the whole address space, resident, shared, text, library, data + stack.
    double size = 0, resident = 0, shared = 0, text = 0, library = 0, data = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> size >> resident >> shared >> text >> library >> data;
    Headroom least(available);
    for (const Headroom& limit : {Headroom(RlimitHeadroom(RLIMIT_AS, size * page + ThreadsAddressSpace()), "ulimit -v"),
                                  Headroom(RlimitHeadroom(RLIMIT_DATA, data * page + ThreadsAddressSpace()), "ulimit -d"),
                                  Headroom(CgroupHeadroom(), "cgroup")})
        if (limit.bytes < least.bytes) least = limit;
    return least;
}

double ClassicalSqrtSeconds(std::int64_t places, int value) {
    const double length = SqrtLineLength(places, value);
    return kClassicalSqrtSecondsPerDigit2 * length * length;
}

double ClassicalFactorialSeconds(int n) {
    // The partial products grow to the line's length: on average about half of it, over n steps.
    return kClassicalFactorialSecondsPerDigit * std::max(0, n) * FactorialLineLength(n) / 2;
}

double SecondsForWork(double work) { return engine::Weights().seconds * work; }

std::string DigitCountText(double digits) {
    if (!std::isfinite(digits)) return "more than 10^" + WithSeparators(Expression::kExactDigits);
    if (digits < 1e18) return WithSeparators(digits);
    return "about 10^" + WithSeparators(std::floor(std::log10(digits)));
}

void CheckMemoryFits(const std::string& subject, double digits, double needed, const Headroom& available) {
    if (needed <= available.bytes) return;
    const std::string free =
        available.limit.empty() ? "this machine has " + Bytes(available.bytes) + " free."
        : available.bytes < 0.05e6
            ? "this process may take no more (" + available.limit + ")."
            : "this process may take " + Bytes(available.bytes) + " more (" + available.limit + ").";
    if (needed >= 1e18)
        throw ERangeError(subject + " would be " + DigitCountText(digits) +
                          " digits long, more than any machine's memory; " + free);
    throw ERangeError(subject + " would be " + DigitCountText(digits) + " digits long and need about " +
                      Bytes(needed) + " of memory; " + free);
}

double HugeCountDigits(const std::string& text, CountOf what) {
    if (!IsPositivePast32Bits(text)) return 0;
    const double count = std::stod(*WholeNumber(text));
    // The digits of √2's line, "1" and the places, its point not counted; n!'s from Stirling's series
    // by lgamma. The bytes as the engine takes them at such lengths, its scratch included, about.
    const double digits = what == CountOf::kPlaces ? LineDigits(count + 2, true)
                                                   : std::floor(std::lgamma(count + 1) / std::log(10.0)) + 1;
    CheckMemoryFits("The result", digits, (what == CountOf::kPlaces ? 2.6 * count : 2.5 * digits));
    return digits;
}

void CheckClassicalTime(double digits, double seconds) {
    if (seconds > kClassicalSecondsLimit)
        throw ERangeError("The classical method would take about " + Duration(seconds) + " for this result of " +
                          WithSeparators(digits) + " digits; the fast method gives the same line in far less time.");
}
