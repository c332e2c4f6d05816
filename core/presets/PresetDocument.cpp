// cereal's JSON archive must come first: it configures RapidJSON to throw instead of asserting.
#include <cereal/archives/json.hpp>

#include "core/presets/ProfileList.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <exception>
#include <iterator>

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
        document.Parse<flags>(text.data(), text.size());
    } catch (const std::exception& error) {
        // cereal makes RapidJSON's internal assertions throw; some malformed numbers reach one
        // ("Infe2" trips the full-precision reader).
        return Error(ErrorCode::failed, std::string("Preset document is not valid JSON: ") + error.what());
    }
    if (document.HasParseError())
        return Error(ErrorCode::failed, std::string("Preset document is not valid JSON: ") +
                                            rapidjson::GetParseError_En(document.GetParseError()) + " (at offset " +
                                            std::to_string(document.GetErrorOffset()) + ")");
    if (!document.IsObject()) return Error(ErrorCode::failed, "Preset document's root is not a JSON object");
    if (nesting_depth(text) > max_nesting)
        return Error(ErrorCode::failed, "Preset document nests deeper than " + std::to_string(max_nesting) + " levels");
    return {};
}

} // namespace korvell::states::detail
