// Durations rounded to what matters at their size; lengths and places grouped by thousands.
#include "StatusText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "Convert.h"
#include "ResultSize.h"

// Turns numbers and positions into the short texts a user reads: durations, the question before a
// long job, its running line, and where the caret or the view stands in a line. DurationText gives
// the times in both job texts. The CaretStatus texts each start from PointOf, because a line with
// a point is described by places after it and one without by digits or characters. PointOf keeps
// its last search in the object, so repeated calls on one long line stay cheap.
std::string DurationText(double seconds) {
    char text[48];
    // Each bound sits where the format below it would round up into the next one: 0.995 would
    // print as "1.00 s", 9.95 as "10.0 s", 59.5 as "60 s", and 3570 s is 59.5 minutes.
    if (seconds < 0.995) {
        std::snprintf(text, sizeof text, "%.2f s", std::max(0.0, seconds));
    } else if (seconds < 9.95) {
        std::snprintf(text, sizeof text, "%.1f s", seconds);
    } else if (seconds < 59.5) {
        std::snprintf(text, sizeof text, "%.0f s", seconds);
    } else if (seconds < 3570) {
        // Seconds matter below ten minutes only.
        const long total = std::lround(seconds < 600 ? seconds : std::round(seconds / 60) * 60);
        // From 600 s on the total is already whole minutes, so this branch takes it: 754 s becomes
        // 780, "13 min".
        if (total % 60 == 0)
            std::snprintf(text, sizeof text, "%ld min", total / 60);
        else
            std::snprintf(text, sizeof text, "%ld min %ld s", total / 60, total % 60);
    } else {
        // Rounding before the split carries into the hour: 7190 s gives 120 minutes, "2 h", not "1
        // h 60 min".
        const long minutes = std::lround(seconds / 60);
        if (minutes % 60 == 0)
            std::snprintf(text, sizeof text, "%ld h", minutes / 60);
        else
            std::snprintf(text, sizeof text, "%ld h %ld min", minutes / 60, minutes % 60);
    }
    return text;
}

std::string LongJobQuestion(double seconds, double bytes) {
    return "about " + DurationText(seconds) + " and " + MemoryText(bytes) + "; start?";
}

std::string RunningText(double elapsed, double secondsLeft) {
    const std::string sofar = DurationText(elapsed) + " so far, ";
    // A negative secondsLeft means there is no estimate yet.
    return secondsLeft < 0 ? sofar + "estimating" : sofar + "about " + DurationText(secondsLeft) + " left";
}

namespace {

// A result starts with a digit; any other line (the memo's first, "Memo1") is counted in characters.
bool IsNumber(const std::string& line) { return !line.empty() && line[0] >= '0' && line[0] <= '9'; }

}  // namespace

std::size_t CaretStatus::PointOf(const std::string& line) {
    // A result's point is among its first few characters; the rest of a line
    // is looked at once, while it is the same line.
    constexpr std::size_t kHead = 64;
    auto find = [&line](std::size_t from, std::size_t to) {
        const void* at = std::memchr(line.data() + from, '.', to - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - line.data()) : std::string::npos;
    };
    const std::size_t head = std::min(line.size(), kHead);
    if (const std::size_t point = find(0, head); point != std::string::npos) return point;
    // The key is address and length, not content, so it holds only while the text is not changed
    // in place. A missing point is remembered too, as npos.
    if (line.data() != data_ || line.size() != size_) {
        point_ = find(head, line.size());
        data_ = line.data();
        size_ = line.size();
    }
    return point_;
}

std::string CaretStatus::LineText(int index, int count, const std::string& line) {
    const auto digits =
        static_cast<std::size_t>(LineDigits(static_cast<double>(line.size()), PointOf(line) != std::string::npos));
    const bool number = IsNumber(line);
    return "Line " + Grouped(static_cast<unsigned>(index + 1)) + " of " +
           Grouped(static_cast<unsigned>(count)) + ": " + Grouped(digits) +
           (number ? (digits == 1 ? " digit" : " digits") : " characters");
}

std::string CaretStatus::PlaceText(const std::string& line, std::size_t column) {
    const std::size_t point = PointOf(line);
    // The column counts the characters before the caret. In "3.14", column 2 is before place 1 and
    // column 4 after place 2.
    column = std::min(column, line.size());
    if (line.empty()) return "";
    if (point == std::string::npos) {
        const std::string unit = IsNumber(line) ? "digit " : "character ";
        return column == line.size() ? "Caret after " + unit + Grouped(line.size())
                                     : "Caret before " + unit + Grouped(column + 1);
    }
    if (column <= point) return "Caret before the point";
    if (point + 1 == line.size()) return "Caret after the point";
    if (column == line.size()) return "Caret after place " + Grouped(line.size() - point - 1);
    return "Caret before place " + Grouped(column - point);
}

std::string CaretStatus::ViewText(const std::string& line, std::size_t begin, std::size_t end) {
    end = std::min(end, line.size());
    // Nothing is said when the whole line is in view.
    if (begin >= end || (begin == 0 && end == line.size())) return "";
    const std::size_t point = PointOf(line);
    if (point == std::string::npos) {
        const std::string unit = IsNumber(line) ? "digits " : "characters ";
        return "Showing " + unit + Grouped(begin + 1) + "\u2013" + Grouped(end);
    }
    if (end <= point + 1) return "Showing the integer part";
    // `begin` is zero-based and `end` exclusive: for "3.14159", 3 to 6 shows places 2–4. A view
    // starting at or before the point counts from place 1.
    const std::size_t first = begin <= point ? 1 : begin - point;
    return "Showing places " + Grouped(first) + "\u2013" + Grouped(end - point - 1);
}
