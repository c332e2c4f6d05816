#pragma once

#include "ofx/api/OfxCore.h"

#include <optional>
#include <set>
#include <string>

namespace korvell::ofx::host {

/// Which generation of OpenFX host this host acts as.
enum class HostProfile {
    /// All this host has: OpenFX 1.5 with string-choice parameters, the GPU-render,
    /// colour-management and spatial-awareness properties, and OpenCL images.
    openfx_1_5,
    /// A host of OpenFX 1.4, as widely used open-source hosts are: it does not know the 1.5
    /// properties (every call naming one answers kOfxStatErrUnknown), defines no string-choice
    /// parameters, hands over no OpenCL images and answers log and warning messages with
    /// kOfxStatReplyDefault. A choice is an index into its option list: a new instance starts at
    /// the index the description made the default, and when the plug-in empties an instance's
    /// option list the value goes back to 0, the one index every list has. When it loads a saved
    /// node it sends an instance-changed action for every restored parameter, reason
    /// kOfxChangeUserEdited, after the create-instance action.
    openfx_1_4,
};

/// "openfx-1.5" and "openfx-1.4" (the command line's names); nothing for other texts.
std::optional<HostProfile> host_profile_from_name(const std::string& name);
const char* host_profile_name(HostProfile profile);

/// The minor number of the OpenFX version the host reports (major 1).
int api_minor_version(HostProfile profile);
/// The properties a host of the profile does not know, on any object.
const std::set<std::string>& unknown_properties(HostProfile profile);
/// Whether the host defines parameters of that type name ("OfxParamTypeStrChoice").
bool defines_param_type(HostProfile profile, const std::string& type);
/// Whether the host can hand images over as OpenCL buffers.
bool offers_opencl_images(HostProfile profile);
/// Whether emptying a choice instance's option list returns its value to option 0.
bool resets_choice_with_options(HostProfile profile);
/// The reason of the instance-changed action sent for each parameter of a saved node once the
/// instance is made; null when the host sends none (the plug-in reads its restored values when
/// it is created).
const char* restored_change_reason(HostProfile profile);
/// The status a message of that type ("OfxMessageLog") is answered with.
OfxStatus message_reply(HostProfile profile, const std::string& type);

} // namespace korvell::ofx::host
