/*
 * Checks the patch repository against the damage registry. It covers the three bundles the shared
 * instance lists and their order, how each definition pairs a preset with its image set and modes,
 * the size classes and image counts of each bundle, and lookups that miss. It also checks
 * agreement with a default FilmDamage's damage types. Every test but the last uses the object
 * returned by patch_repo_instance(). The last builds its own repository from three test
 * definitions, so a mode filter passed to get_ids can be checked against known tags.
 */
#include "framework/damage/patch_repo.h"

#include "core/StringHash.h"
#include "core/states/DamageTypes.h"
#include "core/states/FilmDamage.h"
#include "framework/damage/DamageImageLists.h"
#include "tests/framework/damage/DamageTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace korvell {
namespace {

TEST(patch_repo, ListsTheThreeTypesInRegistryOrder) {
    const std::vector<std::uint64_t> expected{string_hash("dust"), string_hash("hairs"), string_hash("scratches")};
    // An empty filter lets every id through; ids are string hashes of the bundle names, in
    // registry order.
    EXPECT_EQ(patch_repo_instance().get_ids({}), expected);
    // Both calls return the same address, so every caller shares one repository.
    EXPECT_EQ(&patch_repo_instance(), &patch_repo_instance());
}

TEST(patch_repo, RegistryPairsEachPresetWithItsTextureSet) {
    const auto& definitions = patch_bundle_definitions();
    ASSERT_EQ(definitions.size(), 3u);
    const ImageList* sets[] = {&dust_images, &hairs_images, &scratches_images};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // Index i of the definitions must match index i of damage_type_presets(): the registry and
        // the preset list keep one order.
        EXPECT_EQ(definitions[i].state, states::damage_type_presets()[i]);
        EXPECT_EQ(definitions[i].images, sets[i]);
        EXPECT_EQ(definitions[i].modes, (std::vector<std::int32_t>{0, 1}));
    }
}

TEST(patch_repo, BundlesHoldTheSizeClassesOfTheirSets) {
    struct bundle_case {
        const char* id;
        std::vector<std::uint64_t> keys;
        std::size_t per_class;
    };
    // Each key is a pixel count, checked below as width times height of the class's first image;
    // per_class is how many images each class holds.
    const bundle_case cases[] = {
        {"dust", {256, 1024, 4096, 16384}, 200},
        {"hairs", {4096, 16384, 65536}, 200},
        {"scratches", {8192, 32768, 65536, 262144}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const auto bundle = patch_repo_instance().get_bundle(string_hash(c.id));
        ASSERT_NE(bundle, nullptr);
        EXPECT_EQ(bundle->get_state(), *states::find_damage_type_preset(c.id));
        EXPECT_EQ(bundle->get_modes(), (std::vector<std::int32_t>{0, 1}));
        EXPECT_EQ(bundle->get_size_keys(), c.keys);
        for (const std::uint64_t key : c.keys) {
            EXPECT_EQ(bundle->get_image_count(key), c.per_class) << key;
            const auto image = bundle->get_image(key, 0);
            ASSERT_NE(image, nullptr);
            // A key is the area of its images: an image in class 4096 must have width times height
            // equal to 4096.
            EXPECT_EQ(image->width * image->height, key);
            EXPECT_EQ(image->id_hash, string_hash(c.id));
        }
    }
    // Scratches run along the film: taller than wide.
    const auto tallest = patch_repo_instance().get_bundle(string_hash("scratches"))->get_image(262144, 7);
    // 256 times 1024 is 262144, the largest scratches class; index 7 lies inside the 50 images of
    // that class.
    EXPECT_EQ(tallest->width, 256u);
    EXPECT_EQ(tallest->height, 1024u);
}

TEST(patch_repo, AnUnknownIdFindsNothingAndChangesNothing) {
    // Lookups that miss, by id or by hash, return nullptr and leave the repository's three ids in
    // place.
    EXPECT_EQ(patch_repo_instance().get_bundle(string_hash("fingerprints")), nullptr);
    EXPECT_EQ(repo_get_by_hash(patch_repo_instance(), string_hash("")), nullptr);
    EXPECT_EQ(patch_repo_instance().get_ids({}).size(), 3u);
    EXPECT_NE(repo_get_by_hash(patch_repo_instance(), string_hash("hairs")), nullptr);
}

TEST(patch_repo, DefaultFilmDamageListsTheBundlesStates) {
    const states::FilmDamage damage;
    const auto types = damage.get_damage_types();
    const auto ids = patch_repo_instance().get_ids({});
    ASSERT_EQ(types.size(), ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(types[i], patch_repo_instance().get_bundle(ids[i])->get_state()) << i;
}

TEST(patch_repo, FilterListsEachTaggedTypeOnce) {
    const ImageList pictures{test::png_picture(4, 4, 1)};
    const std::vector<PatchBundleDefinition> definitions{
        {test::dust_like("a"), &pictures, {0, 1}},
        {test::dust_like("b"), &pictures, {1}},
        {test::dust_like("c"), &pictures, {}},
    };
    // A repository built from its own definitions, apart from the shared instance, so the tags are
    // known.
    const patch_repo repository(definitions);
    const auto a = string_hash("a"), b = string_hash("b"), c = string_hash("c");
    struct filter_case {
        const char* name;
        std::vector<std::int32_t> filter;
        std::vector<std::uint64_t> ids;
    };
    // An id passes when its modes share a value with the filter. c, with no modes, appears only
    // for the empty filter. The filter {0, 1} matches a twice but lists it once.
    const filter_case cases[] = {
        {"empty: all", {}, {a, b, c}},
        {"0", {0}, {a}},
        {"1", {1}, {a, b}},
        {"0 and 1: each once", {0, 1}, {a, b}},
        {"a tag nobody has", {7}, {}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(repository.get_ids(row.filter), row.ids);
    }
}

} // namespace
} // namespace korvell
