/*
 * Tests PropertySet, the named, typed property store behind host objects. Schemas declare each
 * property's type, dimension (0 for a list that grows), defaults and whether plug-ins may write
 * it. The get and set calls return the statuses a strict OpenFX host would. A fault table set
 * through the static set_faults makes the plug-in-facing calls fail, while host accessors such as
 * int_value still read.
 */
#include "tools/ofx-host/PropertySet.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

namespace korvell::ofx::host {
namespace {


TEST(HostPropertySet, AnswersLikeAStrictHost) {
    // Dimension 2 fixes fixed at two values, dimension 0 makes list an empty growable list, and
    // the final true makes locked read-only to plug-ins.
    PropertySet props("sample", {int_prop("fixed", 2, {1, 2}), double_prop("list", 0, {}),
                                 string_prop("name", 1, {"a"}), pointer_prop("data", 1),
                                 int_prop("locked", 1, {7}, true)});
    int i = 0;
    double d = 0;
    const char* s = nullptr;
    struct row {
        const char* name;
        OfxStatus status;
    };
    // Each call runs as the array is built; its status is checked against the matching entry of
    // expected below.
    const row rows[] = {
        {"unknown property", props.get_int("nothing", 0, i)},
        {"wrong type", props.get_double("fixed", 0, d)},
        {"index past a fixed dimension", props.set_int("fixed", 2, 5)},
        {"negative index", props.get_int("fixed", -1, i)},
        {"list grows one value at a time", props.set_double("list", 1, 1.0)},
        {"read-only from a plug-in", props.set_int("locked", 0, 1, true)},
        {"empty list read", props.get_double("list", 0, d)},
    };
    const OfxStatus expected[] = {kOfxStatErrUnknown,  kOfxStatErrValue,       kOfxStatErrBadIndex, kOfxStatErrBadIndex,
                                  kOfxStatErrBadIndex, kOfxStatErrUnsupported, kOfxStatErrBadIndex};
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].name);
        EXPECT_EQ(rows[k].status, expected[k]);
    }

    // A list grows only by writing at its current count: index 0, then 1, leaving 2 values.
    // Writing index 1 on the empty list failed above.
    EXPECT_EQ(props.set_double("list", 0, 0.5), kOfxStatOK);
    EXPECT_EQ(props.set_double("list", 1, 1.5), kOfxStatOK);
    int count = 0;
    EXPECT_EQ(props.get_dimension("list", count), kOfxStatOK);
    EXPECT_EQ(count, 2);
    // Without the plug-in flag as the fourth argument, the write counts as the host's and ignores
    // read-only.
    EXPECT_EQ(props.set_int("locked", 0, 9), kOfxStatOK) << "the host itself may write it";
    EXPECT_EQ(props.get_string("name", 0, s), kOfxStatOK);
    EXPECT_STREQ(s, "a");

    // reset empties a list and zeroes a fixed property, rather than restoring its schema defaults
    // {1, 2}.
    EXPECT_EQ(props.reset("list"), kOfxStatOK);
    EXPECT_TRUE(props.doubles("list").empty());
    EXPECT_EQ(props.reset("fixed"), kOfxStatOK);
    EXPECT_EQ(props.ints("fixed"), (std::vector<int>{0, 0}));
}

TEST(HostPropertySet, ForcedFaultsOnlyAffectPlugins) {
    PropertySet props("sample", {int_prop("fixed", 2, {1, 2})});
    const std::map<std::string, OfxStatus> faults{{"fixed", kOfxStatErrUnsupported}};
    // The table is set through a static call and given by pointer, so the map must outlive its
    // use. The test clears it with nullptr before ending.
    PropertySet::set_faults(&faults);
    int value = 0, count = 0;
    EXPECT_EQ(props.get_int("fixed", 0, value), kOfxStatErrUnsupported);
    EXPECT_EQ(props.get_dimension("fixed", count), kOfxStatErrUnsupported);
    EXPECT_EQ(props.set_int("fixed", 0, 3), kOfxStatErrUnsupported);
    // Host-side int_value bypasses the fault and reads the stored 2.
    EXPECT_EQ(props.int_value("fixed", 1), 2);
    PropertySet::set_faults(nullptr);
    EXPECT_EQ(props.get_int("fixed", 0, value), kOfxStatOK);
    EXPECT_EQ(value, 1);
}

// Schemas decide which properties exist. The host offers only float depth, a choice parameter has
// options but no enum, and a page has children but no animates flag.
TEST(HostPropertySet, SchemasDefineTheObjectsProperties) {
    PropertySet host("host", host_schema());
    EXPECT_EQ(host.strings("OfxImageEffectPropSupportedPixelDepths"), (std::vector<std::string>{"OfxBitDepthFloat"}));
    PropertySet choice("choice", param_descriptor_schema("OfxParamTypeChoice", "mode"));
    EXPECT_TRUE(choice.has("OfxParamPropChoiceOption"));
    EXPECT_FALSE(choice.has("OfxParamPropChoiceEnum"));
    PropertySet page("page", param_descriptor_schema("OfxParamTypePage", "page"));
    EXPECT_TRUE(page.has("OfxParamPropPageChild"));
    EXPECT_FALSE(page.has("OfxParamPropAnimates"));
}

} // namespace
} // namespace korvell::ofx::host
