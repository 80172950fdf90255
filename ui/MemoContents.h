// The memo's lines with its caret, selection and the place its view was at: what a clearing takes and an undo gives back.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A place between characters: a line's index and a character offset in it.
struct TextPlace {
    std::size_t line = 0;
    std::size_t column = 0;
    auto operator<=>(const TextPlace&) const = default;
};

struct MemoContents {
    std::vector<std::string> lines;
    TextPlace anchor, caret;
    TextPlace top;  // the first character of the top row in view
};
