#include "core/states/SpaceDescriptor.h"

namespace korvell {

std::shared_ptr<const float[]> lut_data_placeholder() {
    // One RGBA entry of zeros: matches the default size 1 and channels 4.
    static const std::shared_ptr<const float[]> placeholder(new float[4]{0.0f, 0.0f, 0.0f, 0.0f});
    return placeholder;
}

} // namespace korvell
