/*
 * Checks how the support library reads the host's description during the Load action: the native
 * origin, the host's properties, the differences between OpenFX 1.4 and 1.5 hosts, optional and
 * mandatory suites, refused property reads, a null host, and a repeated Load. Most tests call
 * load_in_child with two callbacks: the first edits the test host's properties, and the second
 * runs OFX::Private::loadAction and checks OFX::getImageEffectHostDescription and the log text. A
 * failed read leaves no description, so the next Load reads it again. The last tests instead go
 * through TestPluginHost and the plug-in's entry point.
 */
#include "ofx/api/OfxImageEffect.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/HostSuites.h"
#include "ofx/support/ImageEffectHostDescription.h"
#include "ofx/support/Log.h"
#include "ofx/support/StrChoiceOptions.h"
#include "ofx/support/TextMaps.h"
#include "tests/ofx/HostInChild.h"
#include "tests/ofx/TestPluginHost.h"
#include "tools/ofx-host/Host.h"
#include "tools/ofx-host/Schemas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace korvell::test {
namespace {

using ofx::host::Host;
using ofx::host::HostOptions;

TEST(HostDescription, NativeOriginFromPropertyOrHostName) {
    struct row {
        const char* origin;
        const char* name;
        int expected;
    };
    // With the origin property empty, the host name decides: the first name gives 1, and any name
    // containing the second name's product word gives 2, even with a prefix. The lowercase
    // "fusion" gives 0. A set origin property wins over the name, and an unrecognised value gives
    // 0.
    const row rows[] = {
        {"", "Blackmagic Fusion", 1},
        {"", "Autodesk Toxik 2009", 2},
        {"", "MyToxik", 2},
        {"", "Nuke", 0},
        {"", "fusion", 0},
        {"kOfxImageEffectHostPropNativeOriginCenter", "Blackmagic Fusion", 2},
        {"kOfxImageEffectHostPropNativeOriginTopLeft", "Nuke", 1},
        {"kOfxImageEffectHostPropNativeOriginBottomLeft", "Blackmagic Fusion", 0},
        {"SomethingElse", "Blackmagic Fusion", 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(std::string(r.origin) + " / " + r.name);
        load_in_child(
            {},
            [&](Host& host) {
                host.properties().set_string(kOfxImageEffectHostPropNativeOrigin, 0, r.origin);
                host.properties().set_string(kOfxPropName, 0, r.name);
            },
            [&](const std::string&) {
                OFX::Private::loadAction();
                const auto* description = OFX::getImageEffectHostDescription();
                ASSERT_NE(description, nullptr);
                EXPECT_EQ(description->nativeOrigin, r.expected);
            });
    }
}

TEST(HostDescription, ReadsTheHostsProperties) {
    load_in_child(
        {},
        [](Host& host) {
            // With the API version property removed, the description reports 1.0.
            host.properties().remove(kOfxPropAPIVersion);
            // A context from a newer standard is skipped, not a reason to refuse loading.
            host.properties().set_string(kOfxImageEffectPropSupportedContexts, 2, "OfxImageEffectContextFromTheFuture");
            host.properties().set_string(kOfxImageEffectPropOpenCLRenderSupported, 0, "true");
        },
        [](const std::string& log) {
            OFX::Private::loadAction();
            const auto* d = OFX::getImageEffectHostDescription();
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->APIVersionMajor, 1);
            EXPECT_EQ(d->APIVersionMinor, 0);
            EXPECT_EQ(d->hostName, "org.korvell.ofxhost");
            EXPECT_EQ(d->hostLabel, "Korvell Test Host");
            EXPECT_TRUE(d->supportsMultiResolution);
            EXPECT_FALSE(d->supportsOverlays);
            EXPECT_TRUE(d->supportsOpenCLRender);
            EXPECT_FALSE(d->supportsCudaRender);
            // The host sets no limit on parameters, and the description reports -1.
            EXPECT_EQ(d->maxParameters, -1);
            EXPECT_EQ(d->supportedContexts, (std::vector<OFX::ContextEnum>{OFX::eContextFilter, OFX::eContextGeneral}));
            EXPECT_EQ(d->supportedPixelDepths, (std::vector<OFX::BitDepthEnum>{OFX::eBitDepthFloat}));
            EXPECT_EQ(d->supportedComponents,
                      (std::vector<OFX::PixelComponentEnum>{OFX::ePixelComponentRGBA, OFX::ePixelComponentAlpha}));
            EXPECT_TRUE(d->supportsProgressSuite);
            EXPECT_TRUE(d->supportsTimeLineSuite);
            EXPECT_TRUE(log_has(log, "INFO: Host name org.korvell.ofxhost, Node type "));
            EXPECT_TRUE(log_has(log, "WARNING : Skipping unknown host context 'OfxImageEffectContextFromTheFuture'."));
        });
}

// A host of OpenFX 1.4 knows none of the 1.5 properties: it loads, lacks those features, and
// the reads that go without them write no error line. What was read is logged after reading.
TEST(HostDescription, HostsOfEachGeneration) {
    struct row {
        ofx::host::HostProfile profile;
        bool str_choices;
        bool opencl;
        const char* summary;
    };
    // Each host profile is paired with the string-choice and OpenCL support it should report and
    // with the summary line logged for it.
    for (const row& r : {row{ofx::host::HostProfile::openfx_1_5, true, true,
                             "INFO: Host Korvell Test Host version 1.0.0, OpenFX 1.5, string choices yes, OpenCL render yes"},
                         row{ofx::host::HostProfile::openfx_1_4, false, false,
                             "INFO: Host Korvell Test Host version 1.0.0, OpenFX 1.4, string choices no (declared as "
                             "choices), OpenCL render no"}}) {
        SCOPED_TRACE(r.summary);
        HostOptions options;
        options.profile = r.profile;
        load_in_child(options, [](Host&) {},
                      [&](const std::string& log) {
                          OFX::Private::loadAction();
                          const auto* d = OFX::getImageEffectHostDescription();
                          ASSERT_NE(d, nullptr);
                          EXPECT_EQ(d->supportsStrChoice, r.str_choices);
                          // The library falls back to plain choices exactly when the host lacks
                          // string choices.
                          EXPECT_EQ(OFX::Private::strChoicesAsChoices(), !r.str_choices);
                          EXPECT_EQ(d->supportsOpenCLRender, r.opencl);
                          EXPECT_FALSE(d->supportsStrChoiceAnimation);
                          EXPECT_FALSE(d->colourManagement);
                          const auto lines = log_lines_of(log);
                          // For both profiles no log line contains ERROR, so properties a 1.4 host
                          // lacks are read without error lines.
                          for (const auto& line : lines) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
                          EXPECT_TRUE(log_has(log, r.summary));
                          // The host name is logged with the rest, after the last property was read.
                          const auto name = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                              return line.ends_with("INFO: Host name org.korvell.ofxhost, Node type ");
                          });
                          // Picks the first line that is not the name line, a suite-fetch warning
                          // or the Load action line; for a 1.4 host that is the note about the
                          // colour-management style.
                          const auto origin = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                              return line.find("Host name") == std::string::npos &&
                                     line.find("Could not fetch") == std::string::npos &&
                                     line.find("Load action") == std::string::npos;
                          });
                          ASSERT_NE(name, lines.end());
                          if (r.profile == ofx::host::HostProfile::openfx_1_4) {
                              // The colour-management style, read second, is noted before the name.
                              ASSERT_NE(origin, lines.end());
                              EXPECT_NE(origin->find(kOfxImageEffectPropColourManagementStyle), std::string::npos);
                              // Comparing positions from the start shows the style note comes
                              // before the name line.
                              EXPECT_LT(origin - lines.begin(), name - lines.begin());
                          }
                      });
    }
}

TEST(HostDescription, OptionalSuitesMayBeMissing) {
    HostOptions options;
    // The timeline and progress suites are optional: the load still succeeds, both flags are
    // false, and the warnings give versions 1 and 2.
    options.missing_suites = {"OfxTimeLineSuite", "OfxProgressSuite"};
    load_in_child(options, [](Host&) {},
                  [](const std::string& log) {
                      OFX::Private::loadAction();
                      const auto* d = OFX::getImageEffectHostDescription();
                      ASSERT_NE(d, nullptr);
                      EXPECT_FALSE(d->supportsTimeLineSuite);
                      EXPECT_FALSE(d->supportsProgressSuite);
                      EXPECT_TRUE(log_has(log, "WARNING : Could not fetch the optional suite 'OfxTimeLineSuite' version 1."));
                      EXPECT_TRUE(log_has(log, "WARNING : Could not fetch the optional suite 'OfxProgressSuite' version 2."));
                  });
}

TEST(HostDescription, InadequateHostsFailTheLoad) {
    struct row {
        const char* missing;
        bool overlays;
        const char* suite;
    };
    // The interact row is the only one that declares overlay support; in every row the missing
    // suite makes loadAction throw HostInadequate, and what() holds the suite name.
    for (const row& r : {row{"OfxMemorySuite", false, "OfxMemorySuite"}, row{"OfxMessageSuite:1", false, "OfxMessageSuite"},
                         row{"OfxInteractSuite", true, "OfxInteractSuite"}}) {
        SCOPED_TRACE(r.missing);
        HostOptions options;
        options.missing_suites = {r.missing};
        load_in_child(
            options, [&](Host& host) { host.properties().set_int(kOfxImageEffectPropSupportsOverlays, 0, r.overlays); },
            [&](const std::string& log) {
                try {
                    OFX::Private::loadAction();
                    ADD_FAILURE() << "the load succeeded";
                } catch (const OFX::Exception::HostInadequate& e) {
                    EXPECT_STREQ(e.what(), r.suite);
                }
                EXPECT_TRUE(log_has(log, std::string("ERROR : Could not fetch the mandatory suite '") + r.suite +
                                             "' version 1."));
            });
    }
}

TEST(HostDescription, RefusedPropertiesFailTheLoadAndAreReadAgainLater) {
    HostOptions options;
    // Every read of the overlays property answers ErrUnsupported, which loadAction turns into
    // PropertyUnknownToHost; no description is left behind.
    options.property_faults = {{kOfxImageEffectPropSupportsOverlays, kOfxStatErrUnsupported}};
    load_in_child(options, [](Host&) {},
                  [](const std::string& log) {
                      EXPECT_THROW(OFX::Private::loadAction(), OFX::Exception::PropertyUnknownToHost);
                      EXPECT_TRUE(log_has(log, "ERROR : Failed on getting int property "
                                               "OfxImageEffectPropSupportsOverlays[0], host returned status "
                                               "kOfxStatErrUnsupported;"));
                      EXPECT_EQ(OFX::getImageEffectHostDescription(), nullptr);
                  });

    // A description that failed half-way is read again on the next Load instead of staying half.
    load_in_child({}, [](Host& host) { host.properties().remove(kOfxParamHostPropMaxPages); },
                  [](const std::string&) {
                      // With the max-pages property gone the first Load throws; once the property
                      // is defined with 3, a second Load in the same run reads the whole
                      // description again.
                      EXPECT_THROW(OFX::Private::loadAction(), OFX::Exception::PropertyUnknownToHost);
                      EXPECT_EQ(OFX::getImageEffectHostDescription(), nullptr);
                      ofx::host::Host::current()->properties().define(ofx::host::int_prop(kOfxParamHostPropMaxPages, 1, {3}));
                      OFX::Private::loadAction();
                      const auto* d = OFX::getImageEffectHostDescription();
                      ASSERT_NE(d, nullptr);
                      EXPECT_EQ(d->maxPages, 3);
                  });
}

TEST(HostDescription, LoadWithoutHostAnswersBadHandle) {
    load_in_child({}, [](Host&) {},
                  [](const std::string& log) {
                      // Clearing the host pointer makes loadAction throw a Suite exception
                      // carrying bad handle and log that no host is set.
                      OFX::Private::setHost(nullptr);
                      try {
                          OFX::Private::loadAction();
                          ADD_FAILURE() << "the load succeeded";
                      } catch (const OFX::Exception::Suite& e) {
                          EXPECT_EQ(e.status(), kOfxStatErrBadHandle);
                      }
                      EXPECT_TRUE(log_has(log, "ERROR : Host pointer has not been set."));
                  });
}

// Load, Unload, Load gives two Load action lines but only one host-name line, so the description
// is read once and kept across the Unload.
TEST(HostDescription, ReloadFetchesSuitesButReadsTheDescriptionOnce) {
    TestPluginHost t;
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    ASSERT_EQ(t.plugin().unload(), kOfxStatOK);
    ASSERT_EQ(t.plugin().load(), kOfxStatOK);
    int loads = 0, descriptions = 0;
    for (const auto& line : t.log_lines()) {
        loads += line.ends_with("INFO: Load action");
        descriptions += line.ends_with("INFO: Host name org.korvell.ofxhost, Node type ");
    }
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(descriptions, 1);
    // Describe still works after the second Load.
    EXPECT_EQ(t.plugin().describe(), kOfxStatOK);
}

TEST(HostDescription, ModuleAnswersMissingHostFeatures) {
    HostOptions options;
    options.missing_suites = {"OfxParameterSuite"};
    TestPluginHost t(options);
    // At the entry point a missing mandatory parameter suite comes back as the
    // ErrMissingHostFeature status, not as an exception.
    EXPECT_EQ(t.plugin().load(), kOfxStatErrMissingHostFeature);
}

} // namespace
} // namespace korvell::test
