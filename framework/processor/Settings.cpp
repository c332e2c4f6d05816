/*
 * Keeps the process-wide settings in atomics with their documented starting values, and builds the
 * module-level constants once at load. Stores are relaxed and loads sequentially consistent, so
 * each read sees a whole value, with no ordering promised against other data.
 */
#include "framework/processor/Settings.h"

#include "core/math/ConstantTables.h"
#include "platform/profiles/ProfileKey.h"

#include <atomic>

namespace korvell::processor {

namespace {

std::atomic<int> stream_input_mode{0};
std::atomic<bool> camera_input_enabled{true};
std::atomic<bool> extended_inputs_enabled{false};
std::atomic<int> false_colors_overlay_type{0};

} // namespace

void set_stream_input_mode(int mode) { stream_input_mode.store(mode, std::memory_order_relaxed); }
int get_stream_input_mode() { return stream_input_mode.load(); }

void set_camera_input_enabled(bool enabled) { camera_input_enabled.store(enabled, std::memory_order_relaxed); }
bool get_camera_input_enabled() { return camera_input_enabled.load(); }

void set_extended_inputs_enabled(bool enabled) { extended_inputs_enabled.store(enabled, std::memory_order_relaxed); }
bool get_extended_inputs_enabled() { return extended_inputs_enabled.load(); }

void set_false_colors_overlay_type(int type) { false_colors_overlay_type.store(type, std::memory_order_relaxed); }
int get_false_colors_overlay_type() { return false_colors_overlay_type.load(); }

std::vector<float> flatten_false_colors_palette() {
    std::vector<float> flat;
    const auto& palette = math::false_colors_palette();
    // Exactly three floats per colour are reserved, so the pushes below never reallocate.
    flat.reserve(palette.size() * 3);
    for (const auto& colour : palette) {
        const math::float3 copy = colour;
        flat.push_back(copy.x.get());
        flat.push_back(copy.y.get());
        flat.push_back(copy.z.get());
    }
    return flat;
}

const std::vector<std::uint8_t>& profile_file_key() {
    // Taken from the profile layer once; every later call returns this same vector.
    static const std::vector<std::uint8_t> key = platform::profile_key();
    return key;
}

const std::string& default_film_profile_id() {
    static const std::string id = "kodak-vision3-250d";
    return id;
}

const std::vector<std::uint8_t>& profile_file_key_copy() {
    // Initialised from profile_file_key, so the key is always built before it; from then on the
    // two are separate vectors with equal bytes.
    static const std::vector<std::uint8_t> copy = profile_file_key();
    return copy;
}

namespace {

// Built while the module loads, in this order, so render threads only read them; function-local
// statics are destroyed in the reverse order at unload (copy, id, key).
[[maybe_unused]] const bool module_values_built = [] {
    (void)profile_file_key();
    (void)default_film_profile_id();
    (void)profile_file_key_copy();
    return true;
}();

} // namespace

} // namespace korvell::processor
