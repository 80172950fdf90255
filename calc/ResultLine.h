// A command's line as the limbs it is read from: its length known, written a piece at a time, never held whole.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ComputeContext.h"
#include "Limbs.h"

// The line: a '-' when negative, then the decimal digits of a whole number followed
// by some zeros, with a point before the last `places` of them when there are places
// (zeros in front make one digit stand before the point: "0.0012"). A short line or
// one the reference methods made is held as its text instead.
class ResultLine {
public:
    ResultLine() = default;
    explicit ResultLine(std::string text) : text_(std::move(text)) {}
    // `digits` trimmed (empty for zero); `places` counts from the end of the digits and the zeros.
    ResultLine(bool negative, engine::Limbs digits, std::uint64_t zeros = 0,
               std::optional<std::size_t> places = std::nullopt);

    // Characters of the line, without a newline.
    std::size_t Size() const;

    // Hands the line to `sink` in consecutive pieces of at most `piece` characters
    // (piece >= 16), in order; stops and returns false as soon as `sink` does. Counts
    // the conversion's work on `context`.
    bool Write(const std::function<bool(std::string_view)>& sink, engine::ComputeContext& context,
               std::size_t piece = std::size_t{1} << 20) const;

    // The whole text, for the memo and for the checks that read the line.
    std::string Text(engine::ComputeContext& context) const;

    // The limbs a line of digits alone (no sign, no zeros after them) is written from, else null: a
    // check compares what it reads back with them and then works on them, holding no copy.
    const engine::Limbs* WrittenFrom() const {
        return text_ || negative_ || zeros_ != 0 ? nullptr : &digits_;
    }

private:
    std::optional<std::string> text_;
    bool negative_ = false;
    engine::Limbs digits_;
    std::uint64_t zeros_ = 0;
    std::optional<std::size_t> places_;
    std::size_t topDigits_ = 0;  // digits of the top limb
};
