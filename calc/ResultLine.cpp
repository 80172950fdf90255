// Writing a line from its limbs: the top limb, nine digits a limb, the zeros, and the point spliced in on the way.
#include "ResultLine.h"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cstring>

#include "DecimalText.h"
#include "WorkWeights.h"

namespace {

// The digits before the point, or all of them without one.
std::size_t Digits(std::size_t top, std::size_t limbs, std::uint64_t zeros) {
    return top + engine::kLimbDigits * (limbs > 0 ? limbs - 1 : 0) + static_cast<std::size_t>(zeros);
}

// Gathers characters into pieces of a fixed size for a sink, and splices the point in
// after a given number of digits.
class PieceWriter {
public:
    PieceWriter(const std::function<bool(std::string_view)>& sink, std::size_t piece, std::size_t digitsBeforePoint,
                bool point)
        : sink_(sink), buffer_(piece, '\0'), pointAfter_(digitsBeforePoint), point_(point) {}

    // Adds digits; false once the sink stopped.
    bool Digits(const char* text, std::size_t count) {
        while (count > 0) {
            if (point_ && digits_ == pointAfter_) {
                if (!Put(".", 1)) return false;
                point_ = false;
            }
            const std::size_t before = point_ && digits_ < pointAfter_ ? pointAfter_ - digits_ : count;
            const std::size_t take = std::min(count, before);
            if (!Put(text, take)) return false;
            digits_ += take;
            text += take;
            count -= take;
        }
        return true;
    }
    bool Zeros(std::uint64_t count) {
        static const std::string kZeros(4096, '0');
        while (count > 0) {
            const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(count, kZeros.size()));
            if (!Digits(kZeros.data(), take)) return false;
            count -= take;
        }
        return true;
    }
    bool Put(const char* text, std::size_t count) {
        while (count > 0) {
            const std::size_t take = std::min(count, buffer_.size() - used_);
            std::memcpy(buffer_.data() + used_, text, take);
            used_ += take;
            text += take;
            count -= take;
            if (used_ == buffer_.size() && !Flush()) return false;
        }
        return true;
    }
    // The point when it comes last ("7." has no places), then what is gathered.
    bool Finish() {
        if (point_ && digits_ == pointAfter_ && !Put(".", 1)) return false;
        return Flush();
    }

private:
    bool Flush() {
        if (used_ == 0) return true;
        const bool more = sink_(std::string_view(buffer_.data(), used_));
        used_ = 0;
        return more;
    }

    const std::function<bool(std::string_view)>& sink_;
    std::string buffer_;
    std::size_t used_ = 0;
    std::size_t digits_ = 0;  // digits put so far
    std::size_t pointAfter_;
    bool point_;
};

}  // namespace

ResultLine::ResultLine(bool negative, engine::Limbs digits, std::uint64_t zeros, std::optional<std::size_t> places)
    : negative_(negative), digits_(std::move(digits)), zeros_(digits_.empty() ? 0 : zeros), places_(places) {
    assert(digits_.empty() || digits_.back() != 0);
    char top[16];
    topDigits_ = digits_.empty() ? 1 : static_cast<std::size_t>(std::to_chars(top, top + sizeof top, digits_.back()).ptr - top);
}

std::size_t ResultLine::Size() const {
    if (text_) return text_->size();
    const std::size_t digits = Digits(topDigits_, digits_.size(), zeros_);
    const std::size_t shown = places_ ? std::max(digits, *places_ + 1) + 1 : digits;  // zeros in front, the point
    return (negative_ ? 1 : 0) + shown;
}

bool ResultLine::Write(const std::function<bool(std::string_view)>& sink, engine::ComputeContext& context,
                       std::size_t piece) const {
    assert(piece >= 16);
    if (text_) {
        for (std::string_view rest = *text_; !rest.empty(); rest.remove_prefix(std::min(piece, rest.size())))
            if (!sink(rest.substr(0, piece))) return false;
        return true;
    }
    const std::size_t digits = Digits(topDigits_, digits_.size(), zeros_);
    const std::size_t padding = places_ && digits <= *places_ ? *places_ + 1 - digits : 0;
    const std::size_t beforePoint = places_ ? padding + digits - *places_ : 0;
    // A line shorter than a piece takes a buffer of its own length: untouched pages cost nothing.
    PieceWriter out(sink, std::min(piece, Size()), beforePoint, places_.has_value());
    if (negative_ && !out.Put("-", 1)) return false;
    if (!out.Zeros(padding)) return false;
    char top[16];
    const char* topEnd = digits_.empty() ? top + 1 : std::to_chars(top, top + sizeof top, digits_.back()).ptr;
    if (digits_.empty()) top[0] = '0';
    if (!out.Digits(top, static_cast<std::size_t>(topEnd - top))) return false;
    // The other limbs a run at a time, converted into a buffer of their own.
    constexpr std::size_t kRun = 1 << 14;
    std::string run(std::min<std::size_t>(kRun, digits_.size()) * engine::kLimbDigits, '\0');
    for (std::size_t done = digits_.empty() ? 0 : digits_.size() - 1; done > 0;) {
        context.CheckCancelled();
        const std::size_t count = std::min(done, kRun);
        engine::LimbDigits(digits_.data() + done - count, count, run.data());
        if (!out.Digits(run.data(), engine::kLimbDigits * count)) return false;
        done -= count;
        context.AddWork(engine::Weights().decimal * static_cast<double>(count));
    }
    return out.Zeros(zeros_) && out.Finish();
}

std::string ResultLine::Text(engine::ComputeContext& context) const {
    if (text_) return *text_;
    std::string text;
    text.reserve(Size() + 1);  // and a newline
    context.AdviseLarge(text.data(), text.capacity());
    Write(
        [&](std::string_view piece) {
            text += piece;
            return true;
        },
        context);
    return text;
}
