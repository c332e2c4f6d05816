/*
 * Builds an image list by copying every embedded picture of the given sets, set after set in the
 * order passed.
 */
#include "framework/assets/ImageList.h"

#include "framework/assets/EmbeddedPictures.h"

namespace korvell {

ImageList make_image_list(std::initializer_list<assets::picture_set> sets) {
    ImageList list;
    std::size_t total = 0;
    for (const assets::picture_set set : sets) total += assets::embedded_count(set);
    // Counting first lets one reserve cover all pictures, so the outer vector does not regrow
    // while copies are appended.
    list.reserve(total);
    for (const assets::picture_set set : sets) {
        const std::size_t count = assets::embedded_count(set);
        for (std::size_t i = 0; i < count; ++i) {
            const assets::embedded_image image = assets::embedded_picture(set, i);
            list.emplace_back(image.data, image.data + image.count);
        }
    }
    return list;
}

} // namespace korvell
