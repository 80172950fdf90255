// libFuzzer target: QuoteForMessage on any bytes, against the whole text decoded and shortened (the quote
// decodes only its ends), and always one short line of printable, well-formed UTF-8.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// The file itself, for its decoder of shown characters (in its anonymous namespace) as the reference.
#include "../../calc/Convert.cpp"

namespace {

std::string Reference(const std::string& text) {
    std::size_t end = 0;
    const std::vector<std::string> shown = ShownCharacters(text, 0, text.size(), end);
    std::string quoted = "'";
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown.size() > kQuotedMaxChars && i == kQuotedEndChars) {
            quoted += "…";
            i = shown.size() - kQuotedEndChars;
        }
        quoted += shown[i];
    }
    return quoted + "'";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string quoted = QuoteForMessage(text);
    if (quoted != Reference(text)) std::abort();
    // At most 2·kQuotedEndChars escapes of ten bytes, "…" and the quotes.
    if (quoted.size() > 10 * kQuotedMaxChars + 5) std::abort();
    for (std::size_t i = 0; i < quoted.size();) {
        char32_t code = 0;
        const std::size_t length = DecodeUtf8(quoted, i, code);
        if (length == 0 || MustEscape(code)) std::abort();
        i += length;
    }
    return 0;
}
