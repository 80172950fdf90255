// Standard output of longint-cli: written in pieces between checks for a stop, whatever kind of file it is.
#pragma once

#include <cstddef>
#include <string_view>

#include "ComputeContext.h"

// Thrown when the output cannot be written; errno's code.
struct WriteError {
    int error;
};

// Writes to a file descriptor a piece at a time, so that a stop asked of the
// context is heard between pieces. A descriptor set non-blocking by its reader is
// waited on (poll) rather than failed. A reader that went away (EPIPE) ends the
// process by SIGPIPE when the shell had not ignored it, and is a WriteError otherwise.
class Output {
public:
    Output(int descriptor, const engine::ComputeContext& context) : descriptor_(descriptor), context_(context) {}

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
    std::size_t written_ = 0;
};
