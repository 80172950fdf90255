// Writing a text file so that a failure leaves any earlier file of that name as it was.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A run of bytes to write; it must stay alive until the write returns.
struct TextPiece {
    const char* data;
    std::size_t size;
};

// Writes the pieces, in order, to a new file in the folder of path and renames
// it to path once the data is on the disk. On any failure (no such folder, no
// permission, disk full, file too large) the new file is removed, an existing
// file at path is untouched, and std::runtime_error says what went wrong.
// The file gets the permissions of the one it replaces, else 0666 less the umask.
void WriteFileReplacing(const std::string& path, const std::vector<TextPiece>& pieces);
