// Standard output of longint-cli: written in pieces between checks for a stop, whatever kind of file it is.
#pragma once

#include <cstddef>
#include <string_view>

#include "ComputeContext.h"

#include <string>

// Thrown when the output cannot be written: errno's code, and what was written to
// ("standard output", or the file's name quoted).
struct WriteError {
    int error;
    std::string where = "standard output";
    std::string note = "";  // what failed, where that is not the writing itself
};

// A file written whole or not at all, as editors save: the line goes to a temporary
// file beside the target, which replaces the target only once complete and flushed
// to the disk; until then, and when anything fails, the target stays as it was. A
// symbolic link is followed, and its target file is the one replaced, with its
// permissions kept. What is not a regular file (a device, a pipe) is written
// straight to, and every error of it reported. A name for one of the process's own
// descriptors (/dev/stdout, /dev/fd/3) is that descriptor, written as it was opened:
// `--output /dev/stdout >>log` appends to log, as the shell was asked.
class TargetFile {
public:
    // Throws WriteError when the file cannot be made.
    explicit TargetFile(const std::string& path);
    ~TargetFile();
    TargetFile(const TargetFile&) = delete;
    TargetFile& operator=(const TargetFile&) = delete;

    int Descriptor() const { return descriptor_; }
    // Flushes, closes and renames the temporary file over the target; throws WriteError.
    void Commit();

private:
    std::string name_;       // as given, for the messages
    std::string target_;     // the file replaced: the path, or the file a link leads to
    std::string temporary_;  // empty when writing straight to the target
    int descriptor_ = -1;
    bool committed_ = false;
};

// Writes to a file descriptor a piece at a time, so that a stop asked of the
// context is heard between pieces. A descriptor set non-blocking by its reader is
// waited on (poll) rather than failed. A reader that went away (EPIPE) ends the
// process by SIGPIPE when the shell had not ignored it, and is a WriteError otherwise.
class Output {
public:
    // `where` names the output in messages: "standard output", or a file's name quoted.
    Output(int descriptor, const engine::ComputeContext& context, std::string where = "standard output")
        : descriptor_(descriptor), context_(context), where_(std::move(where)) {}

    // Writes all of `text`, followed by a newline when `endsLine`; false when a
    // stop came first. The newline goes out in the same write() as the text's last
    // piece (up to kPiece bytes), so lines appended to one file by runs side by side
    // stay whole lines, and a line cut short never ends in a newline.
    bool Write(std::string_view text, bool endsLine = false);

    // Bytes written so far.
    std::size_t Written() const { return written_; }

    // Closes the descriptor, so that an error the system reports only then is heard too.
    void Close();

    static constexpr std::size_t kPiece = std::size_t{1} << 20;

private:
    // One write() or writev() of `first` then `second`, retried on EINTR and waited
    // out on EAGAIN; the bytes taken, or 0 when a stop came first.
    std::size_t WriteOnce(std::string_view first, std::string_view second);

    int descriptor_;
    const engine::ComputeContext& context_;
    std::string where_;
    std::size_t written_ = 0;
};
