// WriteTextFile: the link's target found, then a temporary file, large writes, fsync and a rename; or a device written straight.
#include "TextFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBlockSize = std::size_t{1} << 20;  // short pieces are gathered up to this
constexpr int kMaxLinks = 40;                             // as the kernel's own limit on a path's links

[[noreturn]] void Fail(const std::string& path, int error) {
    throw std::runtime_error("Could not save " + path + ": " + std::strerror(error) + ".");
}

// Writes the pieces in blocks of at most kBlockSize, reporting and asking between them.
class BlockWriter {
public:
    BlockWriter(int fd, const TWriteControl& control) : fd_(fd), control_(control) { buffer_.reserve(kBlockSize); }

    // Returns the error number of the first write that failed, or 0; throws EWriteCancelled.
    int Write(const std::vector<TextPiece>& pieces) {
        for (const TextPiece& piece : pieces) {
            const char* data = piece.data;
            std::size_t size = piece.size;
            while (size > 0) {
                if (buffer_.empty() && size >= kBlockSize) {  // a long piece goes without a copy
                    if (int error = WriteAll(data, kBlockSize)) return error;
                    data += kBlockSize;
                    size -= kBlockSize;
                    continue;
                }
                const std::size_t take = std::min(size, kBlockSize - buffer_.size());
                buffer_.append(data, take);
                data += take;
                size -= take;
                if (buffer_.size() == kBlockSize)
                    if (int error = Flush()) return error;
            }
        }
        return Flush();
    }

private:
    int Flush() {
        const int error = WriteAll(buffer_.data(), buffer_.size());
        buffer_.clear();
        return error;
    }
    int WriteAll(const char* data, std::size_t size) {
        if (control_.cancelled && control_.cancelled()) throw EWriteCancelled();
        while (size > 0) {
            const ssize_t written = ::write(fd_, data, size);
            if (written < 0) {
                if (errno == EINTR) continue;
                return errno;
            }
            if (written == 0) return ENOSPC;  // a device that takes no more
            data += written;
            size -= static_cast<std::size_t>(written);
            total_ += static_cast<std::uint64_t>(written);
        }
        if (control_.wrote) control_.wrote(total_);
        return 0;
    }

    int fd_;
    const TWriteControl& control_;
    std::string buffer_;
    std::uint64_t total_ = 0;
};

// The file a path names once its symbolic links are followed (the last one's target
// may not exist yet). Links relative to their own folder are resolved there.
std::string FollowLinks(const std::string& path) {
    std::string current = path;
    for (int i = 0; i < kMaxLinks; ++i) {
        struct stat info {};
        if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
        std::string target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
        if (length < 0) Fail(path, errno);
        target.resize(static_cast<std::size_t>(length));
        const std::size_t slash = current.rfind('/');
        current = target.front() == '/' || slash == std::string::npos ? target : current.substr(0, slash + 1) + target;
    }
    Fail(path, ELOOP);
}

void WriteStraight(const std::string& path, const std::string& target, const std::vector<TextPiece>& pieces,
                   const TWriteControl& control) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) Fail(path, errno);
    int error = 0;
    try {
        error = BlockWriter(fd, control).Write(pieces);
    } catch (...) {
        ::close(fd);
        throw;
    }
    if (::close(fd) < 0 && !error) error = errno;
    if (error) Fail(path, error);
}

void WriteReplacing(const std::string& path, const std::string& target, const struct stat* existing,
                    const std::vector<TextPiece>& pieces, const TWriteControl& control) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temporary = folder + "." + base + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) Fail(path, errno);

    mode_t mode;
    if (existing) {
        mode = existing->st_mode & 07777;
        // The owner as it was, where this process may give it (as root); else the saver's.
        if (::fchown(fd, existing->st_uid, existing->st_gid) < 0) (void)::fchown(fd, static_cast<uid_t>(-1), existing->st_gid);
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = ::fchmod(fd, mode) < 0 ? errno : 0;
    try {
        if (!error) error = BlockWriter(fd, control).Write(pieces);
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (!error && ::fsync(fd) < 0) error = errno;
    if (::close(fd) < 0 && !error) error = errno;
    if (!error && control.cancelled && control.cancelled()) {
        ::unlink(temporary.c_str());
        throw EWriteCancelled();
    }
    if (!error && ::rename(temporary.c_str(), target.c_str()) < 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        Fail(path, error);
    }
}

}  // namespace

void WriteTextFile(const std::string& path, const std::vector<TextPiece>& pieces, const TWriteControl& control) {
    if (path.empty()) Fail(path, ENOENT);
    const std::string target = FollowLinks(path);
    struct stat existing {};
    if (::stat(target.c_str(), &existing) != 0) {
        if (errno != ENOENT) Fail(path, errno);
        return WriteReplacing(path, target, nullptr, pieces, control);
    }
    if (S_ISDIR(existing.st_mode)) Fail(path, EISDIR);
    if (S_ISREG(existing.st_mode)) return WriteReplacing(path, target, &existing, pieces, control);
    WriteStraight(path, target, pieces, control);
}
