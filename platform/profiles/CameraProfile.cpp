/*
 * Builds a camera profile's single 3D LUT on its command queue: load_lut decodes the file's square
 * LUT picture with CLutSquareInput, converts it with CLutTransform into clut_, and the getters
 * then hand out that LUT with the colour space and option fixed at construction.
 */
#include "platform/profiles/CameraProfile.h"

#include "gpu/luts/CLutSquareInput.h"
#include "gpu/luts/CLutTransform.h"

namespace korvell {

CameraProfile::CameraProfile(const void* command_queue, const SpaceDescriptor& space, std::int32_t option,
                             bool wait_until_completed)
    : Command(command_queue, wait_until_completed), space_(space), option_(option) {}

CameraProfile::~CameraProfile() = default;

Error CameraProfile::load_lut(const platform::CLutXmpFile& file) {
    CLutSquareInput input(get_command_queue());
    // Returning here before clut_ is assigned keeps any LUT from an earlier successful load.
    if (Error error = input.load(file.lut)) return error;
    // Size 0 keeps the picture's own LUT size; the conversion is finished when this returns.
    clut_ = std::make_shared<CLutTransform>(get_command_queue(), input, CLut::Type::lut_3d, 0, std::string{});
    return {};
}

// The reference lives only as long as the profile; copy the pointer to keep the LUT longer.
const std::shared_ptr<CLut>& CameraProfile::get_clut() const { return clut_; }

const SpaceDescriptor& CameraProfile::get_space() const { return space_; }

std::int32_t CameraProfile::get_option() const { return option_; }

} // namespace korvell
