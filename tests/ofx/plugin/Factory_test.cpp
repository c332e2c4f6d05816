// The plug-in's identity, description and load action: through the test host, and the factory
// itself in this process.
#include "framework/processor/Settings.h"
#include "gpu/runtime/KernelProgram.h"
#include "ofx/plugin/Factory.h"
#include "ofx/plugin/PluginIdentity.h"
#include "tests/ofx/plugin/PluginHost.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvell::test {
namespace {

using ofx::host::HostProfile;

// Name of the bundle the test host loads from KORVELL_PLUGIN_MODULE; the host lays the module out
// as <name>.ofx.bundle, which HelperPrograms_test relies on when it builds the bundle path.
constexpr const char* module_name = "KorvellVarmontBreathOpenCL_x86_64_v7";

TEST(PluginIdentity, DisplayName) {
    EXPECT_EQ(ofx::identity::display_name(), "Korvell Varmont Breath and Damage 7.4.1-beta3.build1");
    // With explicit parts, an empty suffix drops the build number as well, even though it is 9:
    // "Name", 1, 2, 3, "", 9 give "Name 1.2.3".
    EXPECT_EQ(ofx::identity::display_name("Name", 1, 2, 3, "", 9), "Name 1.2.3") << "no suffix, no build";
}

// Runs each test once per host profile; every test gets a fresh host, built in the member
// initialiser from GetParam(), which gtest already allows in the constructor of a parameterised
// fixture.
class Described : public ::testing::TestWithParam<HostProfile> {
protected:
    // Static so the member initialiser of t can call it; only the profile differs from the default
    // host options.
    static ofx::host::HostOptions options(HostProfile profile) {
        ofx::host::HostOptions o;
        o.profile = profile;
        return o;
    }
    PluginHost t{KORVELL_PLUGIN_MODULE, module_name, options(GetParam())};
};

TEST_P(Described, Identity) {
    ASSERT_TRUE(t.has_plugin());
    EXPECT_EQ(t.module().plugin_count(), 1);
    // The OfxPlugin record is read before any describe action, so identifier and version come from
    // the record the module exports, not from the descriptor.
    const OfxPlugin* record = t.plugin().record();
    EXPECT_STREQ(record->pluginIdentifier, "com.korvell.varmont_breath.v7");
    EXPECT_EQ(record->pluginVersionMajor, 7u);
    EXPECT_EQ(record->pluginVersionMinor, 4u);
    // The descriptor properties exist only after the describe action, so the checks below stop
    // here if it fails.
    ASSERT_TRUE(t.describe());
    const auto& p = *t.plugin().descriptor()->props;
    const std::string name = "Korvell Varmont Breath and Damage 7.4.1-beta3.build1";
    EXPECT_EQ(p.string_value(kOfxPropLabel), name);
    EXPECT_EQ(p.string_value(kOfxPropShortLabel), name);
    EXPECT_EQ(p.string_value(kOfxPropLongLabel), name);
    // The version label carries the identifier text, not a version number.
    EXPECT_EQ(p.string_value(kOfxPropVersionLabel), "com.korvell.varmont_breath.v7");
    // int_value with an index reads one dimension of the multi-valued version property; all four
    // dimensions are compared in order.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p.int_value(kOfxPropVersion, i), (std::array{7, 4, 1, 614})[i]);
    EXPECT_EQ(p.string_value(kOfxImageEffectPluginPropGrouping), "Film Emulation");
    EXPECT_EQ(p.string_value(kOfxPropPluginDescription),
              "Korvell Varmont Breath OFX Plugin is a tool for create realistic film breath, gate weave and film "
              "damage emulation.");
}

TEST_P(Described, Capabilities) {
    ASSERT_TRUE(t.describe());
    const auto& p = *t.plugin().descriptor()->props;
    // Vector comparison, so the order filter then general is checked as well as the membership.
    EXPECT_EQ(p.strings(kOfxImageEffectPropSupportedContexts),
              (std::vector<std::string>{kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}));
    EXPECT_EQ(p.strings(kOfxImageEffectPropSupportedPixelDepths), std::vector<std::string>{kOfxBitDepthFloat});
    EXPECT_EQ(p.int_value(kOfxImageEffectPluginPropSingleInstance), 0);
    EXPECT_EQ(p.int_value(kOfxImageEffectPluginPropHostFrameThreading), 0)
        << "slices would each process the whole frame and advance the curves";
    EXPECT_EQ(p.int_value(kOfxImageEffectPropTemporalClipAccess), 0);
    EXPECT_EQ(p.int_value(kOfxImageEffectPluginPropFieldRenderTwiceAlways), 0);
    EXPECT_EQ(p.int_value(kOfxImageEffectPropSupportsMultipleClipPARs), 0);
    EXPECT_EQ(p.int_value(kOfxImageEffectPropSupportsMultiResolution), 0);
    EXPECT_EQ(p.int_value(kOfxImageEffectPropSupportsTiles), 0);
    EXPECT_EQ(p.string_value(kOfxImageEffectPluginRenderThreadSafety), kOfxImageEffectRenderInstanceSafe);
    // The OpenCL and spatial-awareness properties are checked only on the 1.5 profile, and as the
    // strings "true" and "false" rather than integers.
    if (GetParam() == HostProfile::openfx_1_5) {
        EXPECT_EQ(p.string_value(kOfxImageEffectPropOpenCLRenderSupported), "true");
        EXPECT_EQ(p.string_value(kOfxImageEffectPropNoSpatialAwareness), "false");
    }
}

TEST_P(Described, ClipsAndCommonParameters) {
    ASSERT_TRUE(t.describe());
    for (const char* context : {kOfxImageEffectContextFilter, kOfxImageEffectContextGeneral}) {
        SCOPED_TRACE(context);
        // Each context has its own descriptor, which the describe-in-context action must fill
        // before it can be read.
        ASSERT_EQ(t.plugin().describe_in_context(context), kOfxStatOK);
        const auto& effect = *t.plugin().context_descriptor(context);
        EXPECT_EQ(effect.clip_order, (std::vector<std::string>{"Source", "Output"}));
        // Every clip of the context, Source and Output alike, must take only RGBA and no tiles, no
        // temporal access and no mask role.
        for (const auto& [name, clip] : effect.clips) {
            SCOPED_TRACE(name);
            EXPECT_EQ(clip->props->strings(kOfxImageEffectPropSupportedComponents),
                      std::vector<std::string>{kOfxImageComponentRGBA});
            EXPECT_EQ(clip->props->int_value(kOfxImageEffectPropSupportsTiles), 0);
            EXPECT_EQ(clip->props->int_value(kOfxImageEffectPropTemporalClipAccess), 0);
            EXPECT_EQ(clip->props->int_value(kOfxImageClipPropIsMask), 0);
        }
        const auto& params = effect.params;
        // Must hold before end() - 3 is formed; with fewer than three parameters that iterator
        // would lie before begin().
        ASSERT_GE(params.order.size(), 3u);
        // The common parameters are always the last three, however many panel parameters come
        // before them.
        const std::vector<std::string> tail(params.order.end() - 3, params.order.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"propertiesGroup", "precisionComputation", "allDisableButton"}));
        const auto& page = *params.find("propertiesGroup")->props;
        EXPECT_EQ(page.string_value(kOfxPropLabel), "Options");
        EXPECT_EQ(page.string_value(kOfxPropShortLabel), "Options");
        EXPECT_EQ(page.string_value(kOfxPropLongLabel), "Korvell Common Options");
        EXPECT_EQ(page.string_value(kOfxParamPropHint), "Options");
        EXPECT_EQ(page.strings(kOfxParamPropPageChild),
                  (std::vector<std::string>{"precisionComputation", "allDisableButton"}));

        const auto& precision = *params.find("precisionComputation");
        EXPECT_EQ(precision.props->string_value(kOfxPropLabel), "Quality");
        EXPECT_EQ(precision.props->string_value(kOfxParamPropHint), "Choose Precision Computation");
        EXPECT_EQ(precision.props->strings(kOfxParamPropChoiceOption),
                  (std::vector<std::string>{"Normal - fast", "High - slow"}));
        EXPECT_EQ(precision.props->int_value(kOfxParamPropAnimates), 0);
        EXPECT_EQ(precision.props->int_value(kOfxParamPropEvaluateOnChange), 1);
        // Without the input panel the quality defaults to "normal".
        if (GetParam() == HostProfile::openfx_1_5) {
            EXPECT_EQ(precision.type, kOfxParamTypeStrChoice);
            EXPECT_EQ(precision.props->string_value(kOfxParamPropDefault), "normal");
        } else {
            EXPECT_EQ(precision.type, kOfxParamTypeChoice) << "a 1.4 host has no string choices";
            EXPECT_EQ(precision.props->int_value(kOfxParamPropDefault), 1);
        }
        const auto& button = *params.find("allDisableButton");
        EXPECT_EQ(button.type, kOfxParamTypePushButton);
        EXPECT_EQ(button.props->string_value(kOfxPropLabel), "Disable All Tools");
        EXPECT_EQ(button.props->string_value(kOfxPropLongLabel), "Disable All Tools");
    }
}

// What a host lists: the panels' pages in the order film print (print, colour head), film damage,
// film breath, gate weave, overscan, vignette, then the common page.
TEST_P(Described, PagesInPanelOrder) {
    ASSERT_TRUE(t.describe());
    // Only the filter context is listed; the page order checked here comes from params.order, the
    // order of declaration.
    const auto& params = t.plugin().context_descriptor(kOfxImageEffectContextFilter)->params;
    std::vector<std::string> pages;
    // Keeps only page parameters in declaration order; film print gives two pages, so six panels
    // plus the common page make eight names.
    for (const auto& name : params.order)
        if (params.find(name)->type == std::string(kOfxParamTypePage)) pages.push_back(name);
    EXPECT_EQ(pages, (std::vector<std::string>{"printCorrectionGroup", "colorHeadGroup", "filmDamageGroup",
                                               "filmBreath", "gateWeave", "overscanName", "vignetteGroup",
                                               "propertiesGroup"}));
}

// Two instantiations; the name generator gives OpenFX15 and OpenFX14 because gtest test names may
// not hold dots.
INSTANTIATE_TEST_SUITE_P(Profiles, Described, ::testing::Values(HostProfile::openfx_1_5, HostProfile::openfx_1_4),
                         [](const auto& info) {
                             return info.param == HostProfile::openfx_1_5 ? std::string("OpenFX15")
                                                                          : std::string("OpenFX14");
                         });

TEST(FactoryLoad, MakesTheProgramCacheFolderInTheUserContainer) {
    TempDir dir;
    // KORVELL_USER_LOCAL moves the user container into the temporary folder, so the cache folder
    // is dir/korvell/<identifier>/opencl_cache.
    ScopedEnv local("KORVELL_USER_LOCAL", dir.str());
    const std::string folder = dir / "korvell/com.korvell.varmont_breath.v7/opencl_cache";
    // The factory is built here in this process, with no host, from the same identity values the
    // module uses.
    ofx::KorvellVarmontBreathOpenCL_x86_64::v7::Factory factory(
        ofx::identity::identifier, ofx::identity::label, ofx::identity::description, ofx::identity::version_label,
        ofx::identity::build_features);
    // The UID is not the identifier passed in: it has 74 appended, while the plug-in record keeps
    // the bare identifier.
    EXPECT_EQ(factory.getUID(), "com.korvell.varmont_breath.v774");
    EXPECT_EQ(factory.getMajorVersion(), 7u);
    EXPECT_EQ(factory.getMinorVersion(), 4u);
    // Checked first, so the later is_directory proves load() made the folder.
    EXPECT_FALSE(std::filesystem::exists(folder));
    factory.load();
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // Besides making the folder, load() sets process-wide state: the kernel cache folder and the
    // processor input settings below stay in effect for later tests in this process.
    EXPECT_EQ(kernel_cache_dir(), folder);
    EXPECT_EQ(processor::get_stream_input_mode(), 4);
    EXPECT_FALSE(processor::get_camera_input_enabled());
    EXPECT_EQ(processor::get_false_colors_overlay_type(), 1000);
    EXPECT_FALSE(processor::get_extended_inputs_enabled());
    // A second load finds the folder and changes nothing.
    const auto stamp = std::filesystem::last_write_time(folder);
    factory.load();
    EXPECT_EQ(std::filesystem::last_write_time(folder), stamp);
    // Resets the process-wide cache folder, which would otherwise point into dir after the TempDir
    // removes it.
    use_default_kernel_cache_dir();
}

TEST(FactoryLoad, MakesThePanelsOfItsWordWithoutOwner) {
    TempDir dir;
    ScopedEnv local("KORVELL_USER_LOCAL", dir.str());
    ofx::KorvellVarmontBreathOpenCL_x86_64::v7::Factory factory(
        ofx::identity::identifier, ofx::identity::label, ofx::identity::description, ofx::identity::version_label,
        ofx::identity::build_features);
    const auto& c = factory.contexts();
    // describe_order() lists damage before breath; Instance_test shows that list() keeps breath
    // first.
    EXPECT_EQ(c.describe_order(), (std::vector<std::shared_ptr<ofx::EffectContext>>{
                                      c.film_print, c.film_damage, c.film_breath, c.gate_weave, c.overscan,
                                      c.vignette}));
    // Contexts made by the factory belong to no instance but share the factory's user.
    for (const auto& context : c.describe_order()) {
        EXPECT_EQ(context->owner(), nullptr);
        EXPECT_EQ(context->user(), factory.user());
    }
    // Checked last because the equalities in the loop would also hold if every user were null.
    ASSERT_NE(factory.user(), nullptr);
}

} // namespace
} // namespace korvell::test
