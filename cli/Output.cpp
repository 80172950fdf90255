// Writing longint-cli's output: pieces, one write per short line, non-blocking readers, broken pipes.
#include "Output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "Convert.h"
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
        throw WriteError{count < 0 ? errno : EIO, where_};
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
    if (close(descriptor_) != 0 && errno != EINTR) throw WriteError{errno, where_};
}

namespace {

WriteError ErrorAt(const std::string& path) { return WriteError{errno, QuoteForMessage(path)}; }

// The descriptor N that `path` names by way of /proc/<this process>/fd/N (/dev/stdout, /dev/fd/N and
// /proc/self/fd/N lead there), or -1. The links are followed one at a time: the last one, /proc's
// own, leads to the file the descriptor has open, which a rename would replace.
int DescriptorNamed(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path descriptors = fs::path("/proc") / std::to_string(getpid()) / "fd";
    fs::path at = fs::absolute(path, error);
    for (int step = 0; step < 40 && !error; ++step) {
        const fs::path folder = fs::canonical(at.parent_path(), error);
        if (error) return -1;
        if (folder == descriptors) {
            const std::string name = at.filename().string();
            int descriptor = -1;
            const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), descriptor);
            return failure == std::errc{} && end == name.data() + name.size() ? descriptor : -1;
        }
        if (!fs::is_symlink(at, error)) return -1;
        const fs::path link = fs::read_symlink(at, error);
        at = (link.is_absolute() ? link : folder / link).lexically_normal();
    }
    return -1;
}

}  // namespace

TargetFile::TargetFile(const std::string& path) : name_(path), target_(path) {
    if (const int named = DescriptorNamed(path); named >= 0) {
        descriptor_ = fcntl(named, F_DUPFD_CLOEXEC, 0);
        if (descriptor_ < 0) throw ErrorAt(path);
        return;
    }
    // A link is followed to the file it leads to, however many steps.
    std::error_code error;
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    if (!error) target_ = resolved.string();
    struct stat status {};
    const bool exists = stat(target_.c_str(), &status) == 0;
    if (exists && !S_ISREG(status.st_mode)) {
        descriptor_ = open(target_.c_str(), O_WRONLY | O_CLOEXEC);
        if (descriptor_ < 0) throw ErrorAt(path);
        return;
    }
    // A file the user may not write stays as it is, as with the shell's > (the folder
    // might let the temporary file replace it).
    if (exists && access(target_.c_str(), W_OK) != 0) throw ErrorAt(path);
    const std::filesystem::path target(target_);
    temporary_ = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    descriptor_ = mkstemp(temporary_.data());
    if (descriptor_ < 0) {
        temporary_.clear();
        // A file the user may write, in a folder that takes no new file: said so, as the error is the
        // folder's.
        WriteError failure = ErrorAt(path);
        if (exists)
            failure.note = "the line goes first to a new file beside it, and " +
                           QuoteForMessage(target.parent_path().string()) + " takes none";
        throw failure;
    }
    // The permissions the target has, or a new file's (0666 less the umask).
    mode_t mode = status.st_mode & 07777;
    if (!exists) {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    if (fchmod(descriptor_, mode) != 0) {
        // the line is still written; the file keeps mkstemp's 0600
    }
}

TargetFile::~TargetFile() {
    if (descriptor_ >= 0) close(descriptor_);
    if (!committed_ && !temporary_.empty()) unlink(temporary_.c_str());
}

void TargetFile::Commit() {
    if (!temporary_.empty() && fsync(descriptor_) != 0) throw ErrorAt(name_);
    const int descriptor = descriptor_;
    descriptor_ = -1;
    if (close(descriptor) != 0 && errno != EINTR) throw ErrorAt(name_);
    if (!temporary_.empty() && rename(temporary_.c_str(), target_.c_str()) != 0) throw ErrorAt(name_);
    committed_ = true;
}
