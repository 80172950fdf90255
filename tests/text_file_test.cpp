// WriteTextFile: through links, into devices, over regular files; failures and cancels keep the earlier file.
#include "TextFile.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "text_file_test.XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        ::umount((folder / "small").c_str());  // a test's tmpfs, even when it failed part way
        std::error_code ignored;
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(folder, ignored);
    }
    static std::string Contents(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
    static std::vector<TextPiece> Pieces(const std::string& text) { return {{text.data(), text.size()}}; }
    // What the folder holds, hidden files (a temporary one left over) included.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The message WriteTextFile throws, or "" when it succeeds.
    static std::string Error(const std::string& path, const std::string& text, const TWriteControl& control = {}) {
        try {
            WriteTextFile(path, Pieces(text), control);
        } catch (const std::exception& error) {
            return error.what();
        }
        return "";
    }

    fs::path folder;
};

// A link is followed: its target gets the text, the link stays a link, and a regular
// target keeps its permissions; a dangling link's target is made.
TEST_F(TextFileTest, ALinkIsFollowedToTheFileItNames) {
    Write(folder / "target.txt", "old\n");
    fs::permissions(folder / "target.txt", fs::perms(0640));
    fs::create_directory(folder / "sub");
    struct Case {
        fs::path link;
        std::string points;  // as the link holds it
        fs::path target;
    };
    for (const Case& c : std::vector<Case>{{folder / "relative", "target.txt", folder / "target.txt"},
                                           {folder / "absolute", (folder / "target.txt").string(), folder / "target.txt"},
                                           {folder / "sub" / "up", "../target.txt", folder / "target.txt"},
                                           {folder / "chain", "relative", folder / "target.txt"},
                                           {folder / "dangling", "made.txt", folder / "made.txt"}}) {
        SCOPED_TRACE(c.link.string());
        fs::create_symlink(c.points, c.link);
        const std::string text = "through " + c.link.filename().string() + "\n";
        EXPECT_EQ(Error(c.link.string(), text), "");
        EXPECT_TRUE(fs::is_symlink(c.link));
        EXPECT_EQ(Contents(c.target), text);
    }
    EXPECT_EQ(fs::status(folder / "target.txt").permissions(), fs::perms(0640));
    fs::create_symlink("loop", folder / "loop");
    EXPECT_EQ(Error((folder / "loop").string(), "x"),
              "Could not save " + (folder / "loop").string() + ": Too many levels of symbolic links.");
}

// A device is written straight into, not replaced, and its write errors are told.
TEST_F(TextFileTest, ADeviceIsWrittenStraightWithItsErrorsShown) {
    EXPECT_EQ(Error("/dev/null", std::string(3 << 20, '7')), "");
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    EXPECT_EQ(Error("/dev/full", "12345\n"), "Could not save /dev/full: No space left on device.");
    EXPECT_TRUE(fs::is_character_file("/dev/full"));
    // Through a link to it as well.
    fs::create_symlink("/dev/full", folder / "full");
    EXPECT_EQ(Error((folder / "full").string(), "1\n"),
              "Could not save " + (folder / "full").string() + ": No space left on device.");
    EXPECT_TRUE(fs::is_symlink(folder / "full"));
}

// A failure leaves the earlier file and no temporary one: a folder it may not write
// in (for root, /sys), a folder as the name, a missing folder.
TEST_F(TextFileTest, AFailureLeavesTheEarlierFileAsItWas) {
    fs::create_directory(folder / "locked");
    Write(folder / "locked" / "kept.txt", "kept\n");
    fs::permissions(folder / "locked", fs::perms(0555));
    const std::string locked = ::geteuid() == 0 ? "/sys/kept.txt" : (folder / "locked" / "kept.txt").string();
    EXPECT_EQ(Error(locked, "new\n"), "Could not save " + locked + ": Permission denied.");
    EXPECT_EQ(Contents(folder / "locked" / "kept.txt"), "kept\n");
    fs::permissions(folder / "locked", fs::perms(0755));
    EXPECT_EQ(Error(folder.string(), "x"), "Could not save " + folder.string() + ": Is a directory.");
    EXPECT_EQ(Error((folder / "missing" / "x.txt").string(), "x"),
              "Could not save " + (folder / "missing" / "x.txt").string() + ": No such file or directory.");
    EXPECT_EQ(Names(), std::vector<std::string>{"locked"});
}

// A full file system: the write fails with its reason, the earlier file stays whole and
// no temporary file is left. (A small tmpfs, where this process may mount one.)
TEST_F(TextFileTest, AFullFileSystemLeavesTheEarlierFile) {
    const fs::path small = folder / "small";
    fs::create_directory(small);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    const fs::path path = small / "digits.txt";
    Write(path, "earlier\n");
    EXPECT_EQ(Error(path.string(), std::string(1 << 20, '9')),
              "Could not save " + path.string() + ": No space left on device.");
    EXPECT_EQ(Contents(path), "earlier\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(small)) names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"digits.txt"});
}

// Progress is told as blocks go; a cancel stops before the rename: the earlier file stays.
TEST_F(TextFileTest, ACancelLeavesTheEarlierFile) {
    const fs::path path = folder / "digits.txt";
    Write(path, "earlier\n");
    const std::string text(5 << 20, '3');
    std::vector<std::uint64_t> told;
    TWriteControl control{[&told] { return told.size() >= 2; }, [&told](std::uint64_t n) { told.push_back(n); }};
    try {
        WriteTextFile(path.string(), Pieces(text), control);
        ADD_FAILURE() << "no cancel";
    } catch (const EWriteCancelled&) {
    }
    EXPECT_EQ(told, (std::vector<std::uint64_t>{1 << 20, 2 << 20}));
    EXPECT_EQ(Contents(path), "earlier\n");
    EXPECT_EQ(Names(), std::vector<std::string>{"digits.txt"});
    // Uncancelled, many short pieces and a long one arrive whole and in order.
    std::vector<TextPiece> pieces;
    const std::string a = "12", newline = "\n";
    for (int i = 0; i < 1000; ++i) pieces.push_back({a.data(), a.size()});
    pieces.push_back({text.data(), text.size()});
    pieces.push_back({newline.data(), 1});
    told.clear();
    WriteTextFile(path.string(), pieces, {{}, [&told](std::uint64_t n) { told.push_back(n); }});
    std::string expected;
    for (int i = 0; i < 1000; ++i) expected += "12";
    EXPECT_EQ(Contents(path), expected + text + "\n");
    ASSERT_FALSE(told.empty());
    EXPECT_EQ(told.back(), 2000u + text.size() + 1);
}

}  // namespace
