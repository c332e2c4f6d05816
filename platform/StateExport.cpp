#include "platform/StateExport.h"

#include "core/StateExport.h"
#include "platform/ProfileResolution.h"

namespace korvell::platform {

Error export_state(const State& state, std::ostream& stream, const User& user) {
    return korvell::export_state(state, stream, [&user](State& copy) {
        // Without a catalogue of input spaces the input space is written as it is.
        static_cast<void>(resolve_profiles(copy, user, nullptr));
    });
}

} // namespace korvell::platform
