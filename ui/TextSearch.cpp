// FindFirst/FindLast on one line by its rarest byte; FindInLines walks the lines from a place and wraps.
#include "TextSearch.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t kNone = std::string::npos;

// The place in needle of a byte that is rare in the memo's text (anything but
// a digit), or kNone. Searching for it with memchr skips over the digits.
std::size_t RareByte(const std::string& needle) {
    const auto at = std::find_if(needle.begin(), needle.end(), [](char c) { return c < '0' || c > '9'; });
    return at == needle.end() ? kNone : static_cast<std::size_t>(at - needle.begin());
}

}  // namespace

std::size_t FindFirst(const char* data, std::size_t size, const std::string& needle) {
    const std::size_t length = needle.size(), rare = RareByte(needle);
    if (length == 0 || size < length) return kNone;
    if (rare == kNone) {
        const void* at = ::memmem(data, size, needle.data(), length);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - data) : kNone;
    }
    // Candidates start at [0, size - length]: their rare byte lies at [rare, size - length + rare].
    for (std::size_t from = rare; from <= size - length + rare;) {
        const void* hit = std::memchr(data + from, needle[rare], size - length + rare + 1 - from);
        if (!hit) return kNone;
        const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - rare;
        if (std::memcmp(data + start, needle.data(), length) == 0) return start;
        from = start + rare + 1;
    }
    return kNone;
}

std::size_t FindLast(const char* data, std::size_t size, const std::string& needle) {
    const std::size_t length = needle.size(), rare = RareByte(needle);
    if (length == 0 || size < length) return kNone;
    if (rare != kNone) {
        for (std::size_t end = size - length + rare + 1; end > rare;) {  // rare bytes of candidates before end
            const void* hit = ::memrchr(data + rare, needle[rare], end - rare);
            if (!hit) return kNone;
            const std::size_t start = static_cast<std::size_t>(static_cast<const char*>(hit) - data) - rare;
            if (std::memcmp(data + start, needle.data(), length) == 0) return start;
            end = start + rare;
        }
        return kNone;
    }
    const std::size_t block = std::max<std::size_t>(std::size_t{1} << 16, 2 * length);
    for (std::size_t end = size; end >= length;) {
        const std::size_t begin = end > block ? end - block : 0;
        std::size_t last = kNone;
        for (std::size_t from = begin;;) {
            const std::size_t at = FindFirst(data + from, end - from, needle);
            if (at == kNone) break;
            last = from + at;
            from = last + 1;
        }
        if (last != kNone || begin == 0) return last;
        end = begin + length - 1;  // matches that start before this block
    }
    return kNone;
}

std::optional<TextPlace> FindInLines(const std::vector<std::string>& lines, TextPlace from, const std::string& needle,
                                     bool backward) {
    if (needle.empty() || lines.empty()) return std::nullopt;
    from.line = std::min(from.line, lines.size() - 1);
    from.column = std::min(from.column, lines[from.line].size());
    const std::size_t length = needle.size(), count = lines.size();
    // Occurrences that start before `from` on its line: they may run over it.
    auto limitOn = [&](const std::string& s) { return std::min(s.size(), from.column + length - 1); };
    if (!backward) {
        for (std::size_t line = from.line; line < count; ++line) {
            const std::size_t start = line == from.line ? from.column : 0;
            const std::string& s = lines[line];
            if (const std::size_t at = FindFirst(s.data() + start, s.size() - start, needle); at != kNone)
                return TextPlace{line, start + at};
        }
        for (std::size_t line = 0; line <= from.line; ++line) {  // from the top: up to `from`
            const std::string& s = lines[line];
            const std::size_t limit = line == from.line ? limitOn(s) : s.size();
            if (const std::size_t at = FindFirst(s.data(), limit, needle); at != kNone) return TextPlace{line, at};
        }
        return std::nullopt;
    }
    for (std::size_t line = from.line + 1; line-- > 0;) {
        const std::string& s = lines[line];
        const std::size_t limit = line == from.line ? limitOn(s) : s.size();
        if (const std::size_t at = FindLast(s.data(), limit, needle); at != kNone) return TextPlace{line, at};
    }
    for (std::size_t line = count; line-- > from.line;) {  // from the bottom: down to `from`
        const std::size_t start = line == from.line ? from.column : 0;
        const std::string& s = lines[line];
        if (const std::size_t at = FindLast(s.data() + start, s.size() - start, needle); at != kNone)
            return TextPlace{line, start + at};
    }
    return std::nullopt;
}
