/*
 * Tests patch_params_cache, which stores the first index and the first parameters it is given for
 * each key and returns them on later calls, ignoring the new values. The key combines the patch
 * type, the slot, and the whole-number parts of scale, size balance and negative balance, but not
 * opacity or amount. Out-of-range settings key as zero. Indices and parameters are counted
 * separately, and a capacity limit drops the least recently used entries.
 */
#include "framework/damage/patch_params_cache.h"

#include "tests/framework/damage/DamageTestSupport.h"

#include <gtest/gtest.h>

#include <limits>

namespace korvell::impl {
namespace {

// The position depends on x, so a returned value shows which call's parameters were stored.
patch_params_t params_at(float x) {
    patch_params_t params;
    params.position = {x, 1.0f - x};
    params.opacity = 0.5f;
    return params;
}

TEST(patch_params_cache, RemembersTheFirstValuePerTypeAndSlot) {
    patch_params_cache cache;
    const auto dust = test::dust_like("dust");
    // The first call stores 7, and the same key with 9 still returns 7. A new slot or a new type
    // name ("hairs") makes a new entry.
    EXPECT_EQ(cache.get_index(7, dust, 0), 7u);
    EXPECT_EQ(cache.get_index(9, dust, 0), 7u);
    EXPECT_EQ(cache.get_index(9, dust, 1), 9u);
    EXPECT_EQ(cache.get_index(3, test::dust_like("hairs"), 0), 3u);
    EXPECT_EQ(cache.get_params(params_at(0.25f), dust, 0).position[0], 0.25f);
    EXPECT_EQ(cache.get_params(params_at(0.75f), dust, 0).position[0], 0.25f);
    EXPECT_EQ(cache.get_params(params_at(0.75f), dust, 4).position[0], 0.75f);
    // Indices and parameters are kept apart.
    EXPECT_EQ(cache.index_count(), 3u);
    EXPECT_EQ(cache.params_count(), 2u);
}

TEST(patch_params_cache, KeysHoldTheWholeNumbersOfTheShapingSettings) {
    using setting = void (*)(states::PatchState&);
    struct key_case {
        const char* name;
        setting base, change;
        bool same;
    };
    // 50.2 and 50.7 both truncate to 50, so the first case expects the same key.
    const setting scale_50 = [](states::PatchState& s) { s.scale.value = 50.2f; };
    const key_case cases[] = {
        {"a fraction of the scale", scale_50, [](states::PatchState& s) { s.scale.value = 50.7f; }, true},
        {"another scale", scale_50, [](states::PatchState& s) { s.scale.value = 51.0f; }, false},
        {"another size balance", scale_50, [](states::PatchState& s) { s.size_balance.value = 49.0f; }, false},
        {"another negative balance", scale_50, [](states::PatchState& s) { s.negative_balance.value = 1.0f; }, false},
        // Scale x 10 + size balance x 1,000 would give both 1,000.
        {"scale 100 against size balance 1",
         [](states::PatchState& s) {
             s.scale.value = 0.0f;
             s.size_balance.value = 1.0f;
         },
         [](states::PatchState& s) {
             s.scale.value = 100.0f;
             s.size_balance.value = 0.0f;
         },
         false},
        {"opacity is not part of the key", scale_50, [](states::PatchState& s) { s.opacity.value = 3.0f; }, true},
        {"amount is not part of the key", scale_50, [](states::PatchState& s) { s.amount.value = 90.0f; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        patch_params_cache cache;
        states::PatchState base = test::dust_like("dust");
        c.base(base);
        cache.get_index(1, base, 0);
        states::PatchState other = base;
        c.change(other);
        // The call returns 1 only if the changed settings produced the same key as the base ones.
        EXPECT_EQ(cache.get_index(2, other, 0) == 1, c.same);
    }
}

TEST(patch_params_cache, SettingsOutsideTheirRangeKeyAsZero) {
    patch_params_cache cache;
    states::PatchState negative = test::dust_like("dust");
    negative.scale.value = -20.0f;
    states::PatchState not_a_number = test::dust_like("dust");
    not_a_number.scale.value = std::numeric_limits<float>::quiet_NaN();
    states::PatchState zero = test::dust_like("dust");
    zero.scale.value = 0.0f;
    cache.get_index(5, zero, 0);
    // -20 and not-a-number both key like a scale of 0, so each returns the index stored for zero.
    EXPECT_EQ(cache.get_index(6, negative, 0), 5u);
    EXPECT_EQ(cache.get_index(6, not_a_number, 0), 5u);
}

TEST(patch_params_cache, KeepsAtMostItsCapacityDroppingTheLeastRecentlyUsed) {
    // With capacity 2, touching slot 0 makes slot 1 the oldest, so adding slot 2 drops slot 1.
    // Re-adding slot 1 then drops slot 0, and slot 2 still returns 12.
    patch_params_cache cache(2);
    const auto dust = test::dust_like("dust");
    cache.get_index(10, dust, 0);
    cache.get_index(11, dust, 1);
    EXPECT_EQ(cache.get_index(99, dust, 0), 10u) << "slot 0 is now the most recent";
    cache.get_index(12, dust, 2);
    EXPECT_EQ(cache.index_count(), 2u);
    EXPECT_EQ(cache.get_index(13, dust, 1), 13u) << "slot 1 was dropped";
    EXPECT_EQ(cache.get_index(99, dust, 2), 12u);
}

TEST(patch_params_cache, TheProcessWideCacheIsOne) {
    // patch_params_cache_instance returns the same object on every call.
    EXPECT_EQ(&patch_params_cache_instance(), &patch_params_cache_instance());
}

} // namespace
} // namespace korvell::impl
