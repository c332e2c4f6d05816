/*
 * Implements State's moves, which copy every member and then hand over only the colour-space
 * strings, together with the shared default State.
 */
#include "core/State.h"

namespace korvell {
namespace {

// After the swap, source holds target's previous strings, and the two clears then leave it empty.
void take_space_strings(SpaceDescriptor& target, SpaceDescriptor& source) noexcept {
    target.id.swap(source.id);
    target.name.swap(source.name);
    source.id.clear();
    source.name.clear();
}

} // namespace

State::State(State&& other) : State(static_cast<const State&>(other)) {
    take_space_strings(input.space, other.input.space);
    take_space_strings(input.target_space, other.input.target_space);
}

State& State::operator=(State&& other) {
    // The self check is needed: copying onto itself and then swapping and clearing would empty its
    // own space strings.
    if (this == &other) return *this;
    *this = static_cast<const State&>(other);
    take_space_strings(input.space, other.input.space);
    take_space_strings(input.target_space, other.input.target_space);
    return *this;
}

const State& default_state() {
    static const State instance;
    return instance;
}

State keep_state(State state) {
    return state;
}

} // namespace korvell
