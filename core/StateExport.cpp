/*
 * Serialises a resolved copy of a State into an in-memory JSON document and writes it to the
 * caller's stream only once the document is complete.
 */
#include "core/StateExport.h"

#include "core/StateJson.h"

#include <exception>
#include <sstream>

namespace korvell {

Error export_state(const State& state, std::ostream& stream, const ProfileResolver& resolve) {
    std::string document;
    try {
        std::ostringstream memory;
        {
            // The first argument is cereal's decimal precision for written numbers; the
            // indentation is four spaces.
            const cereal::JSONOutputArchive::Options options(324, cereal::JSONOutputArchive::Options::IndentChar::space,
                                                             4);
            cereal::JSONOutputArchive archive(memory, options);
            State copy(state);
            // A std::exception thrown by resolve or by the archive is caught below and returned as
            // code 400.
            if (resolve) resolve(copy);
            archive(cereal::make_nvp("state", copy));
        } // closing the archive ends the root object
        document = std::move(memory).str();
    } catch (const std::exception& error) {
        return {ErrorCode::failed, error.what()};
    }

    if (!stream.good()) return {ErrorCode::failed, "State export: the stream is not open for writing"};
    stream.write(document.data(), static_cast<std::streamsize>(document.size()));
    stream.flush();
    if (!stream.good()) return {ErrorCode::failed, "State export: the document could not be written completely"};
    return {};
}

} // namespace korvell
