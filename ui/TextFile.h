// Writing a text file as careful editors do: through a temporary file and a rename, or straight into a device; no Qt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// A run of bytes to write; it must stay alive until the write returns.
struct TextPiece {
    const char* data;
    std::size_t size;
};

// What a write may be asked while it runs (from its own thread); either may be empty.
struct TWriteControl {
    std::function<bool()> cancelled;                 // polled between blocks of at most 1 MiB
    std::function<void(std::uint64_t written)> wrote;  // bytes written so far
};

// Thrown when the write stopped because it was cancelled; the earlier file is as it was.
class EWriteCancelled : public std::runtime_error {
public:
    EWriteCancelled() : std::runtime_error("The save was cancelled.") {}
};

// Writes the pieces, in order, to path. A symbolic link is followed: its target
// (made if missing) is written, and the link stays. A regular file, or none, is
// written through a new file in its folder, renamed over it once the data is on the
// disk, with the permissions (and, where allowed, the owner) of the file it replaces,
// else 0666 less the umask; on any failure or a cancel the new file goes and an
// existing one is untouched. Anything else that takes writes (a device, a pipe) is
// written straight into, every write's error reported. Throws std::runtime_error
// "Could not save <path>: <reason>." (EWriteCancelled on a cancel).
void WriteTextFile(const std::string& path, const std::vector<TextPiece>& pieces, const TWriteControl& control = {});

// A save to run off the window's thread: where, how many bytes, and the write itself.
struct TSaveJob {
    std::string path;
    std::uint64_t size = 0;
    std::function<void(const TWriteControl& control)> write;
};
