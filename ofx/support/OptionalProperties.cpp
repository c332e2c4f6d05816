/*
 * Decides whether a property name is in a fixed set of 23 names or starts with the
 * preferred-colourspace prefix. Names are compared by their text, so any pointer with the same
 * characters matches. A null name is never in the set.
 */
#include "ofx/support/OptionalProperties.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxParam.h"

#include <cstring>
#include <string_view>

namespace OFX::Private {

bool isOptionalProperty(const char* name) {
    static constexpr const char* optional[] = {
        kOfxImageEffectPropNoSpatialAwareness,
        kOfxImageEffectPropColourManagementStyle,
        kOfxImageEffectPropColourManagementAvailableConfigs,
        kOfxImageEffectPropColourManagementConfig,
        kOfxImageEffectPropOCIOConfig,
        kOfxImageEffectPropOCIODisplay,
        kOfxImageEffectPropOCIOView,
        kOfxImageClipPropColourspace,
        kOfxImageClipPropPreferredColourspaces,
        kOfxImageEffectPropOpenCLRenderSupported,
        kOfxImageEffectPropOpenCLSupported,
        kOfxImageEffectPropOpenCLEnabled,
        kOfxImageEffectPropOpenCLCommandQueue,
        kOfxImageEffectPropOpenCLImage,
        kOfxImageEffectPropCudaRenderSupported,
        kOfxImageEffectPropCudaEnabled,
        kOfxImageEffectPropCudaStreamSupported,
        kOfxImageEffectPropCudaStream,
        kOfxImageEffectPropMetalRenderSupported,
        kOfxImageEffectPropMetalEnabled,
        kOfxImageEffectPropMetalCommandQueue,
        kOfxParamHostPropSupportsStrChoice,
        kOfxParamHostPropSupportsStrChoiceAnimation,
    };
    // strcmp needs two non-null strings, so a null name returns before the scan.
    if (!name) return false;
    // Linear scan: each call compares against the table entries in order until one matches.
    for (const char* known : optional)
        if (std::strcmp(name, known) == 0) return true;
    // The clip preferences name one colour-space property per clip.
    return std::string_view(name).starts_with(kOfxImageClipPropPreferredColourspacesPrefix);
}

} // namespace OFX::Private
