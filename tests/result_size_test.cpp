// Result lengths, the refusals by memory and by the classical method's time, and the cgroup limits read.
#include "ResultSize.h"

#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "Commands.h"
#include "Exception.h"

namespace {

// The length is that of the line the command prints: a perfect square's has no point.
TEST(ResultSize, LineLengthsAreThoseOfThePrintedLines) {
    // The length is a double because it can exceed the int range: the last case is 2147483647 + 6.
    struct Case {
        int places, value;
        double length;
    };
    // An irrational root takes its integer digits, the point and the places: 1 + 1 + 100 = 102 for
    // the first case. Negative places count as none but keep the point. 2147395600 is 46340
    // squared, so its length is 5 whatever the places; one less gives 46339.99…, hence five
    // digits, a point and all the places.
    for (const Case& c : std::vector<Case>{
             {100, 2, 102},                // 1.414…
             {3, 99, 5},                   // 9.949
             {-3, 2, 2},                   // 1.
             {10, 2147483647, 16},         // 46340.9500010519
             {2147483647, 16, 1},          // 4
             {2147483647, 0, 1},           // 0
             {2147483647, 1, 1},           // 1
             {2100000000, 2147395600, 5},  // 46340
             {2147483647, 2147395599, 2147483647.0 + 6},
         }) {
        EXPECT_EQ(SqrtLineLength(c.places, c.value), c.length) << c.value << " to " << c.places;
    }
    EXPECT_EQ(FactorialLineLength(-5), 1);
    EXPECT_EQ(FactorialLineLength(0), 1);
    EXPECT_EQ(FactorialLineLength(25), 26);
    EXPECT_EQ(FactorialLineLength(100), 158);
}

// A cgroup tree in a temporary folder: /proc/self/cgroup's lines and the files of each level.
class CgroupTree : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in the buffer itself, so the pattern must be a writable string
        // and becomes the folder's name.
        std::string pattern = (std::filesystem::temp_directory_path() / "cgroupXXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((root_ / path).parent_path());
        // Opening the stream empties an earlier file, so a test can change a limit between two
        // readings. The temporary stream closes at the end of the statement, before anything reads
        // the file.
        std::ofstream(root_ / path) << text << "\n";
    }
    double Headroom(const std::string& selfCgroup) {
        Write("self", selfCgroup);
        return CgroupHeadroom((root_ / "self").string(), (root_ / "fs").string());
    }

    std::filesystem::path root_;
};

TEST_F(CgroupTree, V2TheLeastHeadroomOfTheGroupAndItsAncestors) {
    Write("fs/a/memory.max", "max");
    Write("fs/a/memory.current", "5000000");
    Write("fs/a/b/memory.max", "2000000000");
    Write("fs/a/b/memory.current", "500000000");
    // The parent's "max" sets no limit, which leaves 2000000000 - 500000000 from the group itself.
    EXPECT_EQ(Headroom("0::/a/b"), 1500000000);
    Write("fs/a/memory.max", "1000000000");  // the parent allows less
    // The parent now leaves 1000000000 - 5000000 = 995000000, less than the child's 1500000000, so
    // the parent decides.
    EXPECT_EQ(Headroom("0::/a/b"), 995000000);
    Write("fs/a/b/memory.current", "3000000000");  // over the limit: nothing left
    // Usage is 1000000000 over the limit; the result stops at zero instead of going negative.
    EXPECT_EQ(Headroom("0::/a/b"), 0);
}

// Written files' page cache counts in the usage; its inactive part is reclaimed first.
TEST_F(CgroupTree, InactiveFileCacheCountsAsFree) {
    Write("fs/a/memory.max", "1000000000");
    Write("fs/a/memory.current", "950000000");
    Write("fs/a/memory.stat", "anon 50000000\nfile 900000000\nactive_file 100000000\ninactive_file 800000000\n");
    // Only inactive_file comes off the usage: 1000000000 - (950000000 - 800000000) = 850000000.
    // The active part still counts as used.
    EXPECT_EQ(Headroom("0::/a"), 850000000);
    Write("fs/memory/x/memory.limit_in_bytes", "1000000000");
    Write("fs/memory/x/memory.usage_in_bytes", "950000000");
    // In v1 the total_ line counts, as it includes the groups below. Taking the plain
    // inactive_file of 7 would leave just 50000007.
    Write("fs/memory/x/memory.stat", "cache 900000000\ninactive_file 7\ntotal_inactive_file 800000000\n");
    EXPECT_EQ(Headroom("4:memory:/x"), 850000000);
}

TEST_F(CgroupTree, V1MemoryControllerAndV2BesideIt) {
    Write("fs/memory/x/memory.limit_in_bytes", "2147483648");
    Write("fs/memory/x/memory.usage_in_bytes", "147483648");
    Write("fs/memory/memory.limit_in_bytes", "9223372036854771712");  // the unlimited root
    Write("fs/memory/memory.usage_in_bytes", "860549120");
    // The memory line is found among other controllers. /x leaves 2147483648 - 147483648 =
    // 2000000000, and the root's huge limit cannot lower that.
    EXPECT_EQ(Headroom("5:cpu\n4:memory:/x\n1:name=systemd:/\n0::/"), 2000000000);
    EXPECT_EQ(Headroom("4:blkio,memory:/x"), 2000000000);
    Write("fs/unified/y/memory.max", "1000");
    Write("fs/unified/y/memory.current", "0");
    // With both versions present, the v2 group is looked up under "unified", and its 1000 bytes
    // are less than what v1 leaves.
    EXPECT_EQ(Headroom("4:memory:/x\n0::/y"), 1000);
}

TEST_F(CgroupTree, NoLimitWhereNoneIsSetOrReadable) {
    const double unlimited = std::numeric_limits<double>::infinity();
    // Nothing has been written under "fs" yet, so this is the case of a group with no memory files
    // at all.
    EXPECT_EQ(Headroom("0::/"), unlimited);
    Write("fs/c/memory.max", "max");
    Write("fs/c/memory.current", "123");
    EXPECT_EQ(Headroom("0::/c"), unlimited);
    EXPECT_EQ(Headroom("4:memory:/missing"), unlimited);
    EXPECT_EQ(CgroupHeadroom((root_ / "no such file").string(), root_.string()), unlimited);
}

}  // namespace
