// cereal's JSON archive must come first: it configures RapidJSON to throw instead of asserting.
#include <cereal/archives/json.hpp>

#include "core/presets/JsonNumberSpelling.h"
#include "core/presets/ProfileList.h"

#include <rapidjson/encodedstream.h>
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <exception>
#include <string_view>

namespace korvell::states::detail {
namespace {

/// Preset documents nest about eight levels; the archive's parser recurses once per level.
constexpr std::size_t max_nesting = 64;
/// Preset files are a few kilobytes; refuse to read a runaway file into memory.
constexpr std::size_t max_document_bytes = 16u << 20;

/// Reads the numbers as text, so that RapidJSON converts none of them, and writes the document
/// again with each number in a spelling its full-precision reader converts exactly. Stops at the
/// first number beyond a double or malformed. Notes the root's kind and the deepest nesting.
struct NumberRespelling : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, NumberRespelling> {
    using Stream = rapidjson::EncodedInputStream<rapidjson::UTF8<>, rapidjson::MemoryStream>;

    const std::string& text;
    /// The reader's stream, which stands just after each number when the number is handed over.
    const Stream& stream;
    std::string respelled;
    /// How far `text` has been copied into `respelled`.
    std::size_t copied = 0;
    NumberSpelling refused = NumberSpelling::as_written;
    bool root_is_object = false;
    std::size_t depth = 0;
    std::size_t deepest = 0;

    NumberRespelling(const std::string& text_, const Stream& stream_) : text(text_), stream(stream_) {}

    bool RawNumber(const char* token, rapidjson::SizeType length, bool) {
        const std::string_view written(token, length);
        const JsonNumber number = respell_json_number(written);
        if (number.spelling == NumberSpelling::beyond_double || number.spelling == NumberSpelling::malformed) {
            refused = number.spelling;
            return false;
        }
        if (number.spelling == NumberSpelling::respelled && number.view() != written) {
            if (respelled.empty()) respelled.reserve(text.size() + text.size() / 8);
            const std::size_t start = stream.Tell() - length;
            respelled.append(text, copied, start - copied).append(number.view());
            copied = start + length;
        }
        return true;
    }

    bool StartObject() {
        // The reader takes one root value only, so a start at depth 0 is the root's.
        if (depth == 0) root_is_object = true;
        return enter();
    }
    bool StartArray() { return enter(); }
    bool EndObject(rapidjson::SizeType) { return leave(); }
    bool EndArray(rapidjson::SizeType) { return leave(); }
    bool enter() {
        deepest = std::max(deepest, ++depth);
        return true;
    }
    bool leave() {
        --depth;
        return true;
    }

    /// Puts the respelled document in place of the one read.
    void replace(std::string& document) && {
        if (copied == 0) return;
        respelled.append(text, copied);
        document = std::move(respelled);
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

Error prepare_preset_document(std::string& text) {
    // The iterative parser needs no stack per level, so any nesting is safe to look at here.
    constexpr unsigned flags = rapidjson::kParseIterativeFlag | rapidjson::kParseNanAndInfFlag |
                               rapidjson::kParseNumbersAsStringsFlag;
    try {
        // The numbers are read as text: the archive's reader converts them only as respelled.
        for (bool respelled_in_place = false;; respelled_in_place = true) {
            rapidjson::MemoryStream bytes(text.data(), text.size());
            NumberRespelling::Stream stream(bytes);
            NumberRespelling numbers(text, stream);
            rapidjson::Reader reader;
            const auto result = reader.Parse<flags>(stream, numbers);
            // The reader calls some numbers too big that a double holds ("0e400"). Those are
            // respelled where they stand, so offsets in the errors below still count in the
            // document as read, and the document is read again.
            if (result.Code() == rapidjson::kParseErrorNumberTooBig && !respelled_in_place &&
                respell_numbers_too_big_for_rapidjson(text))
                continue;
            if (numbers.refused == NumberSpelling::beyond_double)
                return Error(ErrorCode::failed, "Preset document is not valid JSON: a number lies beyond the range of "
                                                "a double (at offset " + std::to_string(result.Offset()) + ")");
            if (numbers.refused == NumberSpelling::malformed)
                return Error(ErrorCode::failed, parse_error_message(rapidjson::kParseErrorValueInvalid, result.Offset()));
            if (result.IsError()) return Error(ErrorCode::failed, parse_error_message(result.Code(), result.Offset()));
            if (!numbers.root_is_object) return Error(ErrorCode::failed, "Preset document's root is not a JSON object");
            if (numbers.deepest > max_nesting)
                return Error(ErrorCode::failed,
                             "Preset document nests deeper than " + std::to_string(max_nesting) + " levels");
            std::move(numbers).replace(text);
            return {};
        }
    } catch (const std::exception& error) {
        // cereal makes RapidJSON's internal assertions throw.
        return Error(ErrorCode::failed, std::string("Preset document is not valid JSON: ") + error.what());
    }
}

} // namespace korvell::states::detail
