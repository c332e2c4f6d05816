/*
 * Defines the three damage texture lists as namespace-scope constants built at load. The order of
 * sets passed decides the order of size groups in each list, for example dust 128 first, then 16,
 * 32 and 64.
 */
#include "framework/damage/DamageImageLists.h"

namespace korvell {

using assets::picture_set;

const ImageList dust_images =
    make_image_list({picture_set::dust_128, picture_set::dust_16, picture_set::dust_32, picture_set::dust_64});
const ImageList hairs_images =
    make_image_list({picture_set::hairs_128, picture_set::hairs_256, picture_set::hairs_64});
const ImageList scratches_images = make_image_list({picture_set::scratches_256x1024, picture_set::scratches_64x128,
                                                    picture_set::scratches_128x256, picture_set::scratches_128x512});

} // namespace korvell
