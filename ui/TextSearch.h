// Finding a text among the memo's lines, forward or backward with wrap-around; no Qt, so tested on its own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "MemoContents.h"

// The first occurrence of needle in [data, data + size), or npos. A needle with a
// byte other than a digit is looked for by that byte (memchr skips the digits);
// an all-digit needle by memmem. Cost linear in size.
std::size_t FindFirst(const char* data, std::size_t size, const std::string& needle);
// The last occurrence, or npos; the cost is that of the blocks (of 64 KiB or twice
// the needle) from the end up to the one holding the answer.
std::size_t FindLast(const char* data, std::size_t size, const std::string& needle);

// Where the next occurrence of needle starts: forward, the first that starts at or
// after `from`; backward, the last that starts before `from`. Past the end (the
// start) of the lines the search goes on from the start (the end) up to `from`, so
// an occurrence that overlaps it is found last. No occurrence, or an empty needle: none.
std::optional<TextPlace> FindInLines(const std::vector<std::string>& lines, TextPlace from, const std::string& needle,
                                     bool backward);
