// Our OpenFX declarations are ABI tables: hosts index suites by member position and compare
// texts byte for byte. These checks pin the layouts of x86-64 Linux and the texts that differ
// from their macro names.
#include "ofx/api/OfxCore.h"
#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxInteract.h"
#include "ofx/api/OfxMemory.h"
#include "ofx/api/OfxMessage.h"
#include "ofx/api/OfxMultiThread.h"
#include "ofx/api/OfxParam.h"
#include "ofx/api/OfxProgress.h"
#include "ofx/api/OfxProperty.h"
#include "ofx/api/OfxTimeLine.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace {

// One slot is the size of a data or function pointer (8 bytes on x86-64), so each suite entry
// takes exactly one slot and an offset of n slots means entry number n.
constexpr std::size_t slot = sizeof(void*);

// Suite sizes fix how many entries each table has, and the offsets fix where chosen entries sit;
// adding, dropping or reordering a member breaks the build here rather than at run time in a host.
static_assert(sizeof(OfxHost) == 2 * slot);
static_assert(offsetof(OfxPlugin, apiVersion) == slot);
static_assert(offsetof(OfxPlugin, pluginIdentifier) == 2 * slot);
// The two version numbers are 4-byte integers packed into one slot: with 8-byte pointers the major
// sits at 24, the minor at 28, and setHost starts at 32.
static_assert(offsetof(OfxPlugin, pluginVersionMajor) == 3 * slot);
static_assert(offsetof(OfxPlugin, pluginVersionMinor) == 3 * slot + 4);
static_assert(offsetof(OfxPlugin, setHost) == 4 * slot);
static_assert(offsetof(OfxPlugin, mainEntry) == 5 * slot);
// These sizes do not depend on the pointer size: four 4-byte ints make 16, four doubles make 32,
// two doubles make 16.
static_assert(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32 && sizeof(OfxPointD) == 16);

static_assert(sizeof(OfxPropertySuiteV1) == 18 * slot);
static_assert(offsetof(OfxPropertySuiteV1, propGetPointer) == 8 * slot);
static_assert(offsetof(OfxPropertySuiteV1, propGetDimension) == 17 * slot);
static_assert(sizeof(OfxImageEffectSuiteV1) == 13 * slot);
static_assert(offsetof(OfxImageEffectSuiteV1, clipGetImage) == 5 * slot);
static_assert(offsetof(OfxImageEffectSuiteV1, abort) == 8 * slot);
static_assert(sizeof(OfxParameterSuiteV1) == 18 * slot);
static_assert(offsetof(OfxParameterSuiteV1, paramSetValue) == 8 * slot);
static_assert(offsetof(OfxParameterSuiteV1, paramDeleteAllKeys) == 14 * slot);
static_assert(sizeof(OfxMemorySuiteV1) == 2 * slot);
static_assert(sizeof(OfxMultiThreadSuiteV1) == 9 * slot);
static_assert(offsetof(OfxMultiThreadSuiteV1, mutexCreate) == 4 * slot);
// Version 1 of the message suite has a single entry and version 2 has three, while both progress
// suite versions have three.
static_assert(sizeof(OfxMessageSuiteV1) == slot && sizeof(OfxMessageSuiteV2) == 3 * slot);
static_assert(sizeof(OfxProgressSuiteV1) == 3 * slot && sizeof(OfxProgressSuiteV2) == 3 * slot);
static_assert(sizeof(OfxTimeLineSuiteV1) == 3 * slot);
static_assert(sizeof(OfxInteractSuiteV1) == 3 * slot);

// Each row pairs a macro with the exact text a host compares against; the texts shown differ from
// the macro names, and two of them keep the leading k.
TEST(OfxApi, TextsThatDifferFromTheirNames) {
    const std::pair<const char*, const char*> rows[] = {
        {kOfxImageEffectPropSupportsMultipleClipDepths, "OfxImageEffectPropMultipleClipDepths"},
        {kOfxImageEffectPropProjectPixelAspectRatio, "OfxImageEffectPropPixelAspectRatio"},
        {kOfxImagePreMultiplied, "OfxImageAlphaPremultiplied"},
        {kOfxImageUnPreMultiplied, "OfxImageAlphaUnPremultiplied"},
        {kOfxImageFieldNone, "OfxFieldNone"},
        {kOfxParamPropUseHostOverlayHandle, "kOfxParamPropUseHostOverlayHandle"},
        {kOfxImageEffectHostPropNativeOriginTopLeft, "kOfxImageEffectHostPropNativeOriginTopLeft"},
        {kOfxParamPropPersistant, "OfxParamPropPersistant"},
        {kOfxImageEffectPropSetableFrameRate, "OfxImageEffectPropSetableFrameRate"},
        {kOfxImageEffectPluginApi, "OfxImageEffectPluginAPI"},
    };
    for (const auto& [macro, text] : rows) {
        // The trace names the expected text, so a failing row can be found.
        SCOPED_TRACE(text);
        EXPECT_STREQ(macro, text);
    }
    // Status codes are compared as integers, so their values are pinned as well as their names.
    EXPECT_EQ(kOfxStatReplyDefault, 14);
    EXPECT_EQ(kOfxStatErrImageFormat, 1000);
}

} // namespace
