/*
 * Reads a preset document into a State in three stages: the detail readers load and prepare the
 * text, cereal parses it into a copy of the target, and only on success are the original
 * tool-present flags copied back and the copy moved over the target. Every failure is returned as
 * code 604 and leaves the target untouched.
 */
#include "core/StateImport.h"

#include "core/StateJson.h"
#include "core/presets/ProfileList.h"

#include <exception>
#include <sstream>
#include <string>

namespace korvell {

namespace {

/// The tool-present flags are the instance's: some record readers start from a default record.
void keep_tool_present_flags(const State& from, State& to) {
    to.input.include = from.input.include;
    to.input.camera.include = from.input.camera.include;
    to.input.ca_reduction.include = from.input.ca_reduction.include;
    to.input.developer.include = from.input.developer.include;
    to.film.include = from.film.include;
    to.film_compression.include = from.film_compression.include;
    to.expand.include = from.expand.include;
    to.print_options.include = from.print_options.include;
    to.print_options.print_media.include = from.print_options.print_media.include;
    to.print_options.color_head.include = from.print_options.color_head.include;
    to.grain_options.include = from.grain_options.include;
    to.halation_options.include = from.halation_options.include;
    to.bloom_options.include = from.bloom_options.include;
    to.vignette_options.include = from.vignette_options.include;
    to.film_damage.include = from.film_damage.include;
    to.film_breath.include = from.film_breath.include;
    to.overscan.include = from.overscan.include;
    to.gate_weave.include = from.gate_weave.include;
    to.output.include = from.output.include;
    to.output.false_colors.include = from.output.false_colors.include;
    to.output.clipping_colors.include = from.output.clipping_colors.include;
}

} // namespace

Error import_state(std::istream& stream, State& state) {
    std::string text;
    if (Error error = states::detail::read_preset_document(stream, text))
        return Error(ErrorCode::parse_error, error.message());
    if (Error error = states::detail::prepare_preset_document(text))
        return Error(ErrorCode::parse_error, error.message());
    // Starting from a copy means members the document does not name keep the target's values, and
    // a failure midway leaves the target as it was.
    State read(state);
    try {
        std::istringstream document(text);
        cereal::JSONInputArchive archive(document);
        impl::read_object(archive, "state", read);
    } catch (const std::exception& error) {
        return Error(ErrorCode::parse_error, error.what());
    }
    // Must follow the read: the Grain reader, for one, resets its whole record to defaults,
    // including its include flag.
    keep_tool_present_flags(state, read);
    // The move hands over the space strings and copies everything else, including the locked film
    // damage and overscan records.
    state = std::move(read);
    return {};
}

} // namespace korvell
