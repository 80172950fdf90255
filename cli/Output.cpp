// Writing longint-cli's output: pieces, one write per short line, non-blocking readers, broken pipes.
#include "Output.h"

#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "Signals.h"

std::size_t Output::WriteOnce(std::string_view first, std::string_view second) {
    for (;;) {
        if (context_.IsCancelled()) return 0;
        iovec pieces[2] = {{const_cast<char*>(first.data()), first.size()},
                           {const_cast<char*>(second.data()), second.size()}};
        const ssize_t count = writev(descriptor_, pieces, second.empty() ? 1 : 2);
        if (count > 0) return static_cast<std::size_t>(count);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A reader that set the pipe non-blocking: wait until it takes more, a
            // quarter second at a time so that a stop is heard.
            pollfd ready{descriptor_, POLLOUT, 0};
            poll(&ready, 1, 250);
            continue;
        }
        if (count < 0 && errno == EPIPE && context_.IsCancelled()) return 0;
        if (count < 0 && errno == EPIPE && DiesOnBrokenPipe()) {
            std::signal(SIGPIPE, SIG_DFL);  // the reader went away (| head): end quietly, as SIGPIPE does
            raise(SIGPIPE);
        }
        throw WriteError{count < 0 ? errno : EIO};
    }
}

bool Output::Write(std::string_view text, bool endsLine) {
    std::string_view newline = endsLine ? "\n" : "";
    while (!text.empty() || !newline.empty()) {
        const std::string_view piece = text.substr(0, kPiece);
        const bool last = piece.size() == text.size();
        const std::size_t count = WriteOnce(piece, last ? newline : std::string_view());
        if (count == 0) return false;
        written_ += count;
        const std::size_t fromText = std::min(count, text.size());
        text.remove_prefix(fromText);
        newline.remove_prefix(count - fromText);
    }
    return true;
}

void Output::Close() {
    if (close(descriptor_) != 0 && errno != EINTR) throw WriteError{errno};
}
