/*
 * Applies a camera profile's colour lookup table to a frame. The profile is fetched from the
 * shared camera profile cache whenever the State is set. When the profile or its lookup table is
 * missing, the frame is copied unchanged, or left alone when the source is the destination.
 */
#include "framework/look/CameraProfile.h"

#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureHolder.h"
#include "platform/profiles/CameraProfile.h"
#include "platform/profiles/ProfileCache.h"
#include "platform/profiles/ProfileKey.h"

#include <stdexcept>

namespace korvell {

namespace {

/// Every caller of the camera profile cache asks with this option.
constexpr std::int32_t profile_option = 2;

// Empty when there is no profile or the profile has no lookup table. process and setup both use
// this to decide between the profile kernel and the pass.
std::shared_ptr<TextureHolder> lut_texture(const std::shared_ptr<CameraProfile>& profile) {
    if (!profile || !profile->get_clut()) return nullptr;
    return profile->get_clut()->get_texture();
}

} // namespace

CameraProfileKernel::CameraProfileKernel(const void* command_queue, const State& state,
                                         const std::shared_ptr<TextureHolder>& source,
                                         const std::shared_ptr<TextureHolder>& destination,
                                         bool wait_until_completed, const std::string& library_path)
    : Kernel(command_queue, "kernel_korvell_camera_profile", source, destination, wait_until_completed,
             library_path) {
    // The lookup happens at construction, so process has a profile without a separate set_state
    // call.
    set_state(state);
}

CameraProfileKernel::~CameraProfileKernel() = default;

// The cache is asked again on every call, keyed by file path, cache directory, profile key, input
// space and the fixed option.
void CameraProfileKernel::set_state(const State& state) {
    state_ = state;
    const auto& file = state_.input.camera.profile;
    profile_ = platform::camera_profile_cache_get(platform::camera_profile_cache_instance(), get_command_queue(),
                                                  file.get_file_path(), file.get_cache_dir_path(),
                                                  platform::profile_key(), state_.input.space, profile_option);
}

void CameraProfileKernel::process() {
    if (!get_source() || !get_destination())
        throw std::runtime_error("CameraProfileKernel: process needs a source and a destination");
    if (lut_texture(profile_)) {
        Kernel::process();
        return;
    }
    // Without a profile the frame passes; in place it is already where it belongs.
    if (get_source() != get_destination())
        PassKernel(get_command_queue(), get_source(), get_destination(), get_wait_completed(), "").process();
}

void CameraProfileKernel::setup(CommandEncoder& encoder) {
    // Binds the lookup table as argument 2 only when one exists.
    if (const auto lut = lut_texture(profile_)) encoder.set(lut, 2);
}

} // namespace korvell
