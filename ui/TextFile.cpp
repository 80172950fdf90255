// WriteFileReplacing: a temporary file beside the target, large writes, fsync, rename.
#include "TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 20;  // short pieces are gathered up to this

[[noreturn]] void Fail(const std::string& path, int error) {
    throw std::runtime_error("Could not save " + path + ": " + std::strerror(error) + ".");
}

// Writes all of [data, data + size) or returns the error number.
int WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return 0;
}

int WritePieces(int fd, const std::vector<TextPiece>& pieces) {
    std::string buffer;
    buffer.reserve(kBufferSize);
    for (const TextPiece& piece : pieces) {
        if (buffer.size() + piece.size <= kBufferSize) {
            buffer.append(piece.data, piece.size);
            continue;
        }
        if (int error = WriteAll(fd, buffer.data(), buffer.size())) return error;
        buffer.clear();
        if (piece.size >= kBufferSize) {
            if (int error = WriteAll(fd, piece.data, piece.size)) return error;
        } else {
            buffer.append(piece.data, piece.size);
        }
    }
    return WriteAll(fd, buffer.data(), buffer.size());
}

}  // namespace

void WriteFileReplacing(const std::string& path, const std::vector<TextPiece>& pieces) {
    if (path.empty()) Fail(path, ENOENT);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string temporary = folder + "." + base + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) Fail(path, errno);

    struct stat existing {};
    mode_t mode;
    if (::stat(path.c_str(), &existing) == 0) {
        mode = existing.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    int error = ::fchmod(fd, mode) < 0 ? errno : 0;
    if (!error) error = WritePieces(fd, pieces);
    if (!error && ::fsync(fd) < 0) error = errno;
    if (::close(fd) < 0 && !error) error = errno;
    if (!error && ::rename(temporary.c_str(), path.c_str()) < 0) error = errno;
    if (error) {
        ::unlink(temporary.c_str());
        Fail(path, error);
    }
}
