// How large a command's result would be, and a refusal before starting one the machine cannot hold.
#pragma once

#include <cstdint>
#include <string>

#include "Commands.h"
#include "SquareRoot.h"

// The number of characters of the line the command would print.
double SqrtLineLength(std::int64_t places, int value);
double FactorialLineLength(int n);

// Seconds the command would take on this machine by `method`, before it starts:
// the fast method from the engine's model of its transform work (the same the
// progress counts against), the reference methods from their quadratic loops.
double EstimatedSqrtSeconds(std::int64_t places, int value, Method method,
                            engine::RootMemory memory = engine::RootMemory::kFast);
double EstimatedFactorialSeconds(int n, Method method);

// Bytes of memory the command would need at its peak while it computes (the line's
// text aside: see PlanBytes), and such a size as text ("9.6 GB",
// "250 MB", "12.4 MB": three figures, rounded).
double SqrtMemory(std::int64_t places, int value, Method method,
                  engine::RootMemory memory = engine::RootMemory::kFast);
double FactorialMemory(int n, Method method);
std::string MemoryText(double bytes);

// Bytes of memory this process can take now, and the limit that says so: "" for
// the machine's free memory, else "ulimit -v", "ulimit -d" or "cgroup".
struct Headroom {
    Headroom(double free = 0, std::string by = "") : bytes(free), limit(std::move(by)) {}
    double bytes;
    std::string limit;
};

// The least of what the system reports as available, what the address-space and
// data limits (RLIMIT_AS, RLIMIT_DATA) leave above what the process already maps,
// and what the memory limits of its cgroup and the cgroup's ancestors leave above
// their usage.
Headroom MemoryHeadroom();

// Bytes the cgroups leave: the least, over the process's cgroup and its
// ancestors, of the limit less the usage (v2 memory.max and memory.current,
// v1 memory.limit_in_bytes and memory.usage_in_bytes); infinity where none is
// set or none can be read. `selfCgroup` is a /proc/<pid>/cgroup file, `root`
// the folder the cgroup file systems are mounted on.
double CgroupHeadroom(const std::string& selfCgroup = "/proc/self/cgroup",
                      const std::string& root = "/sys/fs/cgroup");

// Seconds the reference methods take, about: they grow with the square of the result's length.
double ClassicalSqrtSeconds(std::int64_t places, int value);
double ClassicalFactorialSeconds(int n);
inline constexpr double kClassicalSecondsLimit = 3600;

// Seconds the fast engine takes for `work` units of TransformWork, on this machine's pace.
double SecondsForWork(double work);

// A count of digits as the refusals write it: "1,000,000,001", "about 10^25", "more than 10^1000".
std::string DigitCountText(double digits);

// Throws ERangeError "<subject> would be N digits long and need about X of memory; this
// machine has Y free." when `needed` bytes exceed `available`; where a limit of the
// process is the least, it is named: "this process may take Y more (ulimit -v)."
void CheckMemoryFits(const std::string& subject, double digits, double needed,
                     const Headroom& available = MemoryHeadroom());

// A count past 32 bits, as the window's 位數: and the command line's n of factorial take it: the
// places of √2 or the n of n!.
enum class CountOf { kPlaces, kFactorial };
// For `text` a whole number past a 32-bit int: refuses it at once, with the size of the result it
// asks for, where that will not fit in memory (CheckMemoryFits), and gives that result's digits
// otherwise; 0 for any other text, which the commands read as they always do.
double HugeCountDigits(const std::string& text, CountOf what);

// Throws ERangeError, naming the fast method, when the reference method's `seconds` pass kClassicalSecondsLimit.
void CheckClassicalTime(double digits, double seconds);
