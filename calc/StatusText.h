// What the window's status (and the terminal's progress line) says: a line's length, the caret's decimal place, durations, the long-job question.
#pragma once

#include <cstddef>
#include <string>

// "0.41 s", "7.3 s", "45 s", "3 min 20 s", "12 min", "3 h 20 min".
std::string DurationText(double seconds);

// A command estimated to take longer than this many seconds asks before it starts.
inline constexpr double kLongJobSeconds = 600;

// The question for a command of that estimated time and peak memory:
// "about 3 h 20 min and 9.6 GB; start?".
std::string LongJobQuestion(double seconds, double bytes);

// A running command: "12 s so far, about 48 s left"; "estimating" while secondsLeft is negative.
std::string RunningText(double elapsed, double secondsLeft);

// The digits a line of `length` characters holds: its point is not one. The status
// counts a line's digits so, and a refusal the digits of the line it would be.
inline double LineDigits(double length, bool hasPoint) { return hasPoint ? length - 1 : length; }

// The caret's line and place. The point of a line is looked for once, so a
// caret moving through a line of a billion digits costs no scan per move.
class CaretStatus {
public:
    // "Line 2 of 3: 1,000,001 digits"; the point is not counted.
    std::string LineText(int index, int count, const std::string& line);
    // "Caret before place 1,000" (place 1 is the first digit after the point),
    // "Caret after place 1,000,000" at the end, "Caret before the point";
    // on a line without a point, "Caret before digit 12" and "Caret after digit 20"
    // ("character" on a line that is no number).
    std::string PlaceText(const std::string& line, std::size_t column);
    // The part of the line in view, from column `begin` to before `end`: "Showing places
    // 49,998,701–50,001,300" ("digits", "characters" as PlaceText counts); "" when the
    // whole line is in view.
    std::string ViewText(const std::string& line, std::size_t begin, std::size_t end);

private:
    // Offset of the line's point, or npos.
    std::size_t PointOf(const std::string& line);

    const char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t point_ = std::string::npos;
};

