/*
 * inverted() swaps forward (0) and inverse (1); any other direction, such as none (2), is copied
 * unchanged along with every other field.
 */
#include "gpu/channels/ChannelsTransform.h"

namespace korvell {

ChannelsTransform ChannelsTransform::inverted() const {
    ChannelsTransform other = *this;
    if (direction == 0) other.direction = 1;
    else if (direction == 1) other.direction = 0;
    return other;
}

} // namespace korvell
