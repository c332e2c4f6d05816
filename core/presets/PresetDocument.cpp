// cereal's JSON archive must come first: it configures RapidJSON to throw instead of asserting.
#include <cereal/archives/json.hpp>

#include "core/presets/ProfileList.h"

#include <rapidjson/document.h>
#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <iterator>
#include <string_view>
#include <system_error>

namespace korvell::states::detail {
namespace {

/// Preset documents nest about eight levels; the archive's parser recurses once per level.
constexpr std::size_t max_nesting = 64;
/// Preset files are a few kilobytes; refuse to read a runaway file into memory.
constexpr std::size_t max_document_bytes = 16u << 20;

/// Deepest nesting of objects and arrays in well-formed JSON text.
std::size_t nesting_depth(const std::string& text) {
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
            continue;
        }
        if (c == '"') in_string = true;
        else if (c == '{' || c == '[') deepest = std::max(deepest, ++depth);
        else if ((c == '}' || c == ']') && depth > 0) --depth;
    }
    return deepest;
}

/// Whether a JSON number lies beyond what a double holds: above its largest value, or so small
/// that it rounds to zero without being zero. RapidJSON 1.1's full-precision reader lets many of
/// these through its own range check, converts them into garbage (1e-325 becomes -2.2e307,
/// 9329610640e299 a tiny negative number) and, for some, reads its table of powers of ten out of
/// bounds and crashes (0.1000000000000000000001e-344). The NaN and Infinity forms are left to it.
bool beyond_double(std::string_view number) {
    const std::string_view magnitude = number.starts_with('-') ? number.substr(1) : number;
    if (magnitude.empty() || magnitude.front() < '0' || magnitude.front() > '9') return false;
    double value = 0;
    // Correctly rounded and independent of the C locale; out of range covers both ends.
    return std::from_chars(number.data(), number.data() + number.size(), value).ec == std::errc::result_out_of_range;
}

/// Reads the numbers as text, so that RapidJSON converts none of them, and stops at the first one
/// beyond a double.
struct NumberRangeCheck : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NumberRangeCheck> {
    bool out_of_range = false;

    bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
        out_of_range = beyond_double({text, length});
        return !out_of_range;
    }
};

std::string parse_error_message(rapidjson::ParseErrorCode code, std::size_t offset) {
    return std::string("Preset document is not valid JSON: ") + rapidjson::GetParseError_En(code) + " (at offset " +
           std::to_string(offset) + ")";
}

} // namespace

Error read_preset_document(std::istream& stream, std::string& text) {
    text.clear();
    char buffer[16384];
    while (stream.read(buffer, sizeof buffer) || stream.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(stream.gcount()));
        if (text.size() > max_document_bytes)
            return Error(ErrorCode::failed, "Preset document is larger than " + std::to_string(max_document_bytes) + " bytes");
    }
    if (stream.bad()) return Error(ErrorCode::failed, "Preset document could not be read");
    return {};
}

Error validate_preset_document(const std::string& text) {
    // The iterative parser needs no stack per level, so any nesting is safe to look at here.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag |
                               rapidjson::kParseNanAndInfFlag;
    rapidjson::Document document;
    try {
        // Numbers first, as text: neither the parse below nor the archive's may convert a number
        // beyond a double. This pass meets every syntax error where the parse below would.
        rapidjson::MemoryStream bytes(text.data(), text.size());
        rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream> stream(bytes);
        NumberRangeCheck numbers;
        rapidjson::Reader reader;
        const auto result = reader.Parse<flags | rapidjson::kParseNumbersAsStringsFlag>(stream, numbers);
        if (numbers.out_of_range)
            return Error(ErrorCode::failed, "Preset document is not valid JSON: a number lies beyond the range of a "
                                            "double (at offset " + std::to_string(result.Offset()) + ")");
        if (result.IsError()) return Error(ErrorCode::failed, parse_error_message(result.Code(), result.Offset()));
        document.Parse<flags>(text.data(), text.size());
    } catch (const std::exception& error) {
        // cereal makes RapidJSON's internal assertions throw; some malformed numbers reach one
        // ("Infe2" trips the full-precision reader).
        return Error(ErrorCode::failed, std::string("Preset document is not valid JSON: ") + error.what());
    }
    if (document.HasParseError())
        return Error(ErrorCode::failed, parse_error_message(document.GetParseError(), document.GetErrorOffset()));
    if (!document.IsObject()) return Error(ErrorCode::failed, "Preset document's root is not a JSON object");
    if (nesting_depth(text) > max_nesting)
        return Error(ErrorCode::failed, "Preset document nests deeper than " + std::to_string(max_nesting) + " levels");
    return {};
}

} // namespace korvell::states::detail
