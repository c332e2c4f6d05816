// The context base and the panel set a feature word selects, without a host.
#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/EffectContext.h"
#include "tests/ofx/contexts/SameState.h"

#include <gtest/gtest.h>

#include <typeinfo>

namespace korvell::test {
namespace {

using ofx::ContextSet;
using ofx::EffectContext;
using ofx::FeatureWords;

/// A State unlike the default in several records, so that a pass-through is seen to keep them.
State edited_state() {
    // Changes scattered over several records, nested ones included, so that any pass-through
    // losing a field shows up in same_state.
    State state;
    state.enabled = false;
    state.input.precision_half = false;
    state.film_breath.enabled = true;
    state.film_breath.exposure.impact.value = 42;
    state.overscan.id = "some_gate";
    state.blur.include = true;
    state.frame_size = 720;
    // The first damage type is copied, edited and written back through set_patch_state, so the
    // change lands in the record.
    auto dust = state.film_damage.get_damage_types().front();
    dust.amount.value = 99;
    state.film_damage.set_patch_state(dust);
    return state;
}

/// Opens the protected helpers of the base.
class Probe : public EffectContext {
public:
    using EffectContext::EffectContext;
    using EffectContext::enable_default;
    using EffectContext::has_feature1;
};

TEST(EffectContext, BaseOperationsHandTheStateBackUnchanged) {
    // The word pair the other tests call this build's; with no owner the base has nothing to read.
    Probe probe(0x30d000, 0x30c080, nullptr, nullptr);
    const State given = edited_state();
    const OFX::InstanceChangedArgs args{OFX::eChangeUserEdit, 3.0, {1, 1}};
    EXPECT_TRUE(same_state(probe.disable(given, args, "allDisableButton"), given));
    EXPECT_TRUE(same_state(probe.changed_param(given, args, "anything"), given));
    EXPECT_TRUE(same_state(probe.refresh_profiles(given, args, "updateButton"), given));
    EXPECT_TRUE(same_state(probe.update_state(given, 12.0), given));
    // Guards the checks above: if the fixture equalled the defaults, handing back a default State
    // would pass as well.
    EXPECT_FALSE(same_state(given, State{})) << "the fixture must differ from the defaults";
}

// Without an owner a panel has no parameters to react to; what its update and disable write
// even then is its own (each panel's tests).
TEST(EffectContext, WithoutOwnerEveryPanelPassesChangesThrough) {
    // Every panel bit in word 1 and this build's word 2, with no owner and no descriptor.
    const ContextSet all = ContextSet::Make({static_cast<std::int32_t>(0xC03FFFFF), 0x30c080}, nullptr, nullptr);
    const State given = edited_state();
    const OFX::InstanceChangedArgs args{};
    for (const auto& context : all.list()) {
        ASSERT_NE(context, nullptr);
        // Names the panel's type in a failure.
        SCOPED_TRACE(typeid(*context).name());
        EXPECT_TRUE(same_state(context->changed_param(given, args, "x"), given));
        EXPECT_TRUE(same_state(context->refresh_profiles(given, args, "updateButton"), given));
    }
}

// Every panel must hand back the same process-wide default State, compared by address, not by
// value.
TEST(EffectContext, DefaultStateIsOneObjectForEveryPanel) {
    const ContextSet all = ContextSet::Make({static_cast<std::int32_t>(0xC03FFFFF), 0}, nullptr, nullptr);
    const State* first = &all.input->default_state();
    EXPECT_EQ(first, &korvell::default_state());
    for (const auto& context : all.list()) EXPECT_EQ(&context->default_state(), first);
    // That shared object also equals a freshly built State.
    EXPECT_TRUE(same_state(*first, State{}));
}

TEST(EffectContext, KeepsWordsAndOwner) {
    // 0x80000001 is negative as a 32-bit signed word; it must be kept as given.
    Probe probe(static_cast<std::int32_t>(0x80000001), 0x1000, nullptr, nullptr);
    EXPECT_EQ(probe.feature_word1(), static_cast<std::int32_t>(0x80000001));
    EXPECT_EQ(probe.feature_word2(), 0x1000);
    EXPECT_EQ(probe.owner(), nullptr);
    EXPECT_TRUE(probe.has_feature1(0x80000000)) << "the sign bit is a feature bit like the others";
    EXPECT_FALSE(probe.has_feature1(0x2));
}

// With word 2 nonzero a set bit gives true although the record is off, and a missing bit gives
// false. With word 2 zero the record's own flag is returned. 0x30c080 has 0x80, 0x4000, 0x8000,
// 0x100000 and 0x200000 set but not 0x1000.
TEST(EffectContext, EnableSwitchDefaultsFollowFeatureWord2) {
    struct row {
        const char* name;
        std::int32_t word2;
        std::uint32_t bit;
        bool record_enabled;
        bool expected;
    };
    const row rows[] = {
        {"colour head bit in this build's word", 0x30c080, 0x80, false, true},
        {"film breath bit", 0x30c080, 0x4000, false, true},
        {"gate weave bit", 0x30c080, 0x8000, false, true},
        {"film damage bit", 0x30c080, 0x100000, false, true},
        {"overscan bit", 0x30c080, 0x200000, false, true},
        {"vignette bit missing: the record's off", 0x30c080, 0x1000, false, false},
        {"word 2 zero: the record's on", 0, 0x4000, true, true},
        {"word 2 zero: the record's off", 0, 0x4000, false, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Probe probe(0, r.word2, nullptr, nullptr);
        EXPECT_EQ(probe.enable_default(r.bit, r.record_enabled), r.expected);
    }
}

/// Which slots of a set are filled, in list order.
std::vector<bool> filled(const ContextSet& set) {
    // true for each filled slot, in list order, so a whole set is compared in one line.
    std::vector<bool> slots;
    for (const auto& context : set.list()) slots.push_back(context != nullptr);
    return slots;
}

TEST(ContextSet, FeatureWordSelectsThePanels) {
    // List order: input, film profile, compression, expand, print, halation, bloom, grain,
    // breath, damage, weave, overscan, vignette, blur, checker, monitors, output, export.
    struct row {
        const char* name;
        std::uint32_t word1;
        std::vector<bool> expected;
    };
    // 18 slots, the length of the list order above.
    const std::vector<bool> none(18, false);
    // Builds the expected slots from the numbers of the slots that must be filled.
    auto with = [&](std::initializer_list<int> slots) {
        std::vector<bool> v = none;
        for (int s : slots) v[static_cast<std::size_t>(s)] = true;
        return v;
    };
    // This build's word 0x30d000 fills breath, damage, weave, overscan and vignette, and print as
    // well, because the breath bit 0x4000 alone makes the print panel, as the row after next
    // shows.
    const row rows[] = {
        {"this build: print, breath, damage, weave, overscan, vignette", 0x30d000, with({4, 8, 9, 10, 11, 12})},
        {"print bit alone", 0x20, with({4})},
        {"colour-head bit alone", 0x80, with({4})},
        {"film breath alone also makes the print panel", 0x4000, with({4, 8})},
        {"bits that select no panel", 0x2 | 0x4 | 0x40 | 0x80000 | 0x400, none},
        {"nothing", 0, none},
        {"every panel bit", 0xC03FFFFF, std::vector<bool>(18, true)},
        {"input", 0x1, with({0})},
        {"film profile", 0x8, with({1})},
        {"compression", 0x40000, with({2})},
        {"expand", 0x10, with({3})},
        {"halation", 0x200, with({5})},
        {"bloom", 0x800, with({6})},
        {"grain", 0x100, with({7})},
        {"blur", 0x40000000, with({13})},
        {"colour checker (sign bit)", 0x80000000, with({14})},
        {"monitors", 0x2000, with({15})},
        {"output", 0x10000, with({16})},
        {"export", 0x20000, with({17})},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(filled(ContextSet::Make({static_cast<std::int32_t>(r.word1), 0}, nullptr, nullptr)), r.expected);
    }
}

TEST(ContextSet, HalationHidesBlueCompensationWithoutBit0x400) {
    // Halation bit 0x200 alone hides the blue compensation; 0x600 adds bit 0x400 and shows it.
    EXPECT_TRUE(ContextSet::Make({0x200, 0}, nullptr, nullptr).halation->hide_blue_compensation());
    EXPECT_FALSE(ContextSet::Make({0x600, 0}, nullptr, nullptr).halation->hide_blue_compensation());
}

TEST(ContextSet, PanelsGetBothWords) {
    const ContextSet set = ContextSet::Make({0x30d000, 0x30c080}, nullptr, nullptr);
    // Every panel described for this build gets both words unchanged and the null owner.
    for (const auto& context : set.describe_order()) {
        EXPECT_EQ(context->feature_word1(), 0x30d000);
        EXPECT_EQ(context->feature_word2(), 0x30c080);
        EXPECT_EQ(context->owner(), nullptr);
    }
}

TEST(ContextSet, DescribeOrderOfThisBuild) {
    const ContextSet set = ContextSet::Make({0x30d000, 0x30c080}, nullptr, nullptr);
    // Print is described first, and damage before breath, unlike in the list order.
    const std::vector<std::shared_ptr<EffectContext>> expected = {set.film_print, set.film_damage, set.film_breath,
                                                                  set.gate_weave, set.overscan,    set.vignette};
    EXPECT_EQ(set.describe_order(), expected);
}

TEST(ContextSet, OrdersOfEveryPanel) {
    const ContextSet s = ContextSet::Make({static_cast<std::int32_t>(0xC03FFFFF), 0}, nullptr, nullptr);
    const std::vector<std::shared_ptr<EffectContext>> list = {
        s.input,    s.film_profile, s.film_compression, s.film_expand,    s.film_print, s.halation,
        s.bloom,    s.grain,        s.film_breath,      s.film_damage,    s.gate_weave, s.overscan,
        s.vignette, s.blur,         s.color_checker,    s.monitor_colors, s.output,     s.lut_export};
    EXPECT_EQ(s.list(), list);
    // The describe order differs from the list: grain before halation, damage before breath, and
    // blur and the checker last.
    const std::vector<std::shared_ptr<EffectContext>> describe = {
        s.input,       s.film_profile, s.film_compression, s.film_expand,    s.film_print, s.grain,
        s.halation,    s.bloom,        s.film_damage,      s.film_breath,    s.gate_weave, s.overscan,
        s.vignette,    s.monitor_colors, s.output,         s.lut_export,     s.blur,       s.color_checker};
    EXPECT_EQ(s.describe_order(), describe);
}

TEST(ContextSet, ClearReleasesEveryPanel) {
    ContextSet s = ContextSet::Make({static_cast<std::int32_t>(0xC03FFFFF), 0}, nullptr, nullptr);
    // Weak pointers see whether clear() drops the last reference to the panels.
    const std::weak_ptr<EffectContext> input = s.input, checker = s.color_checker;
    s.clear();
    EXPECT_EQ(filled(s), std::vector<bool>(18, false));
    // Expired weak pointers show that only the set kept these panels alive.
    EXPECT_TRUE(input.expired());
    EXPECT_TRUE(checker.expired());
}

} // namespace
} // namespace korvell::test
