/*
 * Declares the LUT generator page (input-transform switch, cube size choice and export button)
 * and, per frame, turns the size choice and the switch into the export options of the State. The
 * constructor fetches each of the three parameters only when the owner has it, so update_state
 * copes with any of them absent. The factory's panel, with no owner, only declares.
 */
#include "ofx/contexts/ExportContext.h"

#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

#include <array>
#include <string_view>

namespace korvell::ofx {

namespace {

/// The options of the size choice and the size code each writes ("options.resolution"): a code,
/// not the cube's edge length.
constexpr std::array<std::string_view, 2> size_labels = {"Small (17x17x17)", "Normal (33x33x33)"};
// Indexed by the choice's position: option index 1 writes code 1. Both arrays must keep the same
// length and order.
constexpr std::array<std::int32_t, 2> size_codes = {0, 1};

template <typename Descriptor>
Descriptor& defined(Descriptor* param, const std::string& name) {
    // The descriptor gives null when the name is already taken by another kind of parameter; this
    // turns that into a thrown TypeRequest instead of a null dereference.
    if (!param) throw OFX::Exception::TypeRequest("Parameter " + name + " is already defined as another kind");
    return *param;
}

} // namespace

ExportContext::ExportContext(std::int32_t feature_word1, std::int32_t feature_word2,
                             std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    if (owner->paramExists("exportButton")) export_button_ = owner->fetchPushButtonParam("exportButton");
    if (owner->paramExists("sizeSelector")) size_ = owner->fetchChoiceParam("sizeSelector");
    if (owner->paramExists("exportDisableInputTransform"))
        disable_input_transform_ = owner->fetchBooleanParam("exportDisableInputTransform");
}

void ExportContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    auto& page = defined(desc.definePageParam("exportGroup"), "exportGroup");
    page.setHint("LUT Generator Group");
    page.setLabels("LUT Generator", "LUT Generator", "LUT Generator");

    auto& disable_input = defined(desc.defineBooleanParam("exportDisableInputTransform"), "exportDisableInputTransform");
    // The checkbox reads inverted against the record: it is on when the default State leaves out
    // the camera profile, and update_state inverts it back.
    disable_input.setDefault(!default_state().export_options.enabled.camera_profile);
    disable_input.setLabels("Disable Input Transform", "Disable Input Transform", "Disable Input Transform");
    disable_input.setEvaluateOnChange(false);
    disable_input.setAnimates(false);
    page.addChild(disable_input);

    auto* size = define_choice_param(desc, "sizeSelector", "LUT Size", "LUT Size", &page);
    size->setEvaluateOnChange(false);
    size->setAnimates(false);
    for (const std::string_view label : size_labels) size->appendOption(std::string(label), std::string(label));

    auto& button = defined(desc.definePushButtonParam("exportButton"), "exportButton");
    button.setLabels("Export LUT", "Export LUT", "Export LUT");
    button.setHint("LUT includes all currently enabled plugin settings (except Grain, Bloom, Halation and Vignette "
                   "effects).");
    page.addChild(button);
}

State ExportContext::update_state(State state, double time) {
    int index = 0;
    // Without a size parameter the index stays 0, so the small cube's code is written.
    if (size_) size_->getValueAtTime(time, index);
    // A project or host may hand an index the list does not have: it counts as the first size.
    if (index < 0 || static_cast<std::size_t>(index) >= size_codes.size()) index = 0;
    state.export_options.options.resolution = size_codes[static_cast<std::size_t>(index)];
    // Without the switch the camera-profile flag keeps whatever the State brought in.
    if (disable_input_transform_)
        state.export_options.enabled.camera_profile = !bool_param_value(*disable_input_transform_);
    return state;
}

} // namespace korvell::ofx
