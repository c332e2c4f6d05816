/*
 * Maps host profiles to their command-line names and to each behaviour in which the OpenFX 1.4
 * host differs from the full 1.5 one. Every function singles out openfx_1_4 and treats any other
 * value as 1.5, so the callers elsewhere in the host ask these functions rather than compare
 * profiles themselves.
 */
#include "tools/ofx-host/HostProfile.h"

#include "ofx/api/OfxImageEffect.h"
#include "ofx/api/OfxMessage.h"
#include "ofx/api/OfxParam.h"

namespace korvell::ofx::host {

std::optional<HostProfile> host_profile_from_name(const std::string& name) {
    // Only these two exact texts are accepted; anything else, including other spellings, gives no
    // profile.
    if (name == "openfx-1.5") return HostProfile::openfx_1_5;
    if (name == "openfx-1.4") return HostProfile::openfx_1_4;
    return std::nullopt;
}

const char* host_profile_name(HostProfile profile) {
    // Any profile other than 1.4 is named as 1.5.
    return profile == HostProfile::openfx_1_4 ? "openfx-1.4" : "openfx-1.5";
}

int api_minor_version(HostProfile profile) { return profile == HostProfile::openfx_1_4 ? 4 : 5; }

const std::set<std::string>& unknown_properties(HostProfile profile) {
    // The 1.5 profile knows every property, so its set is empty.
    static const std::set<std::string> none;
    // What OpenFX 1.5 added: string choices, colour management, spatial awareness and the
    // OpenCL, CUDA and Metal render properties.
    static const std::set<std::string> openfx_1_5_additions{
        kOfxParamHostPropSupportsStrChoice,
        kOfxParamHostPropSupportsStrChoiceAnimation,
        kOfxParamPropChoiceEnum,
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
    };
    // The 1.4 profile gets the list of 1.5 additions, because those are exactly the names a 1.4
    // host does not know.
    return profile == HostProfile::openfx_1_4 ? openfx_1_5_additions : none;
}

bool defines_param_type(HostProfile profile, const std::string& type) {
    // Only the string-choice type is refused, and only by the 1.4 profile.
    return profile != HostProfile::openfx_1_4 || type != kOfxParamTypeStrChoice;
}

bool offers_opencl_images(HostProfile profile) { return profile != HostProfile::openfx_1_4; }

bool resets_choice_with_options(HostProfile profile) { return profile == HostProfile::openfx_1_4; }

const char* restored_change_reason(HostProfile profile) {
    // A null reason tells the caller to send no instance-changed action for restored parameters.
    return profile == HostProfile::openfx_1_4 ? kOfxChangeUserEdited : nullptr;
}

OfxStatus message_reply(HostProfile profile, const std::string& type) {
    // Under 1.4 only log and warning messages get kOfxStatReplyDefault; every other type, and
    // every type under 1.5, gets kOfxStatOK.
    if (profile == HostProfile::openfx_1_4 && (type == kOfxMessageLog || type == kOfxMessageWarning))
        return kOfxStatReplyDefault;
    return kOfxStatOK;
}

} // namespace korvell::ofx::host
