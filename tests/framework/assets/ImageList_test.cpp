/*
 * Checks that make_image_list copies every embedded picture of the listed sets, set after set in
 * the order given, into byte vectors of its own. An empty list of sets must give an empty list.
 */
#include "framework/assets/ImageList.h"

#include "framework/assets/EmbeddedPictures.h"

#include <gtest/gtest.h>

namespace korvell {
namespace {

using assets::picture_set;

TEST(ImageList, CopiesTheEmbeddedBytesSetAfterSet) {
    const ImageList list = make_image_list({picture_set::legend_scale, picture_set::scratches_64x128});
    // The 51 entries are the single legend_scale picture followed by the 50 of scratches_64x128.
    ASSERT_EQ(list.size(), 51u);
    const auto same = [](const std::vector<std::uint8_t>& element, assets::embedded_image image) {
        return element.size() == image.count && std::equal(element.begin(), element.end(), image.data);
    };
    EXPECT_TRUE(same(list[0], assets::embedded_picture(picture_set::legend_scale, 0)));
    for (std::size_t i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(same(list[i + 1], assets::embedded_picture(picture_set::scratches_64x128, i)));
        // A copy, not a view of the module's bytes.
        EXPECT_NE(list[i + 1].data(), assets::embedded_picture(picture_set::scratches_64x128, i).data);
    }
}

TEST(ImageList, NoSetsMakeAnEmptyList) { EXPECT_TRUE(make_image_list({}).empty()); }

} // namespace
} // namespace korvell
