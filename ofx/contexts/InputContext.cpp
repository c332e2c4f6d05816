/*
 * Drives the input panel. define_params declares the source selector and its compensation sliders
 * under feature bit 0x2, purple defringe under bit 0x4, and three hidden id strings. The
 * constructor fetches whichever parameters exist and fills the camera selectors. The vendor, model
 * and format selectors are rebuilt from the camera storage by update_camera_selectors on every
 * change, while the chosen camera is kept in the hidden strings and not in the selector indexes.
 * changed_param writes those ids from the user's choice and then rebuilds. update_state reads the
 * sliders into the input record and resolves the stored camera profile.
 */
#include "ofx/contexts/InputContext.h"

#include "framework/processor/StreamInputPlugin.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/Exceptions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Log.h"
#include "platform/ProfileResolution.h"
#include "platform/User.h"
#include "platform/camera/ProfileStorage.h"

namespace korvell::ofx {

namespace {

// Bits of feature word 1 that gate the source group and the defringe group in define_params.
constexpr std::uint32_t source_bit = 0x2;
constexpr std::uint32_t defringe_bit = 0x4;

bool is_camera_source(const SpaceDescriptor& space) { return space.type == KRVL_Camera; }

/// Empties a selector's options but for option 0, "Select...", the default.
void restart_selector(OFX::ChoiceParam& selector) {
    // Option 0 is appended after the reset even when resetOptions throws.
    try {
        selector.resetOptions();
    } catch (const std::exception&) {
        // A host that cannot empty the list still gets the first option below.
    }
    // Option 0 is always the first entry and the default, so record i sits at option i + 1.
    selector.appendOption("Select...");
    selector.setDefault(0);
}

/// A selector with the single option "Select...".
void reset_selector(OFX::ChoiceParam* selector, bool enabled) {
    // A null selector is skipped.
    if (!selector) return;
    restart_selector(*selector);
    selector->setEnabled(enabled);
}

/// Lists `records` by caption after option 0 and selects the record of `id`; option 0 reads
/// "Deselect" while a stored id is selected, "Select..." otherwise.
template <typename Record>
void set_current_selector_id(const std::string& id, OFX::ChoiceParam* selector, const std::vector<Record>& records) {
    if (!selector) return;
    restart_selector(*selector);
    OFX::Log::print(" *** EffectContext::set_current_selector_id id= %s ", id.c_str());
    // Example: with records A and B and the id of B, the options are "Select...", A, B, the value
    // is 2 and option 0 reads "Deselect"; only the first record with a matching id is selected.
    bool matched = false;
    for (std::size_t i = 0; i < records.size(); ++i) {
        selector->appendOption(records[i].caption);
        if (!matched && records[i].id == id) {
            selector->setValue(static_cast<int>(i) + 1);
            matched = true;
        }
    }
    if (matched) {
        selector->setOption(0, id.empty() ? "Select..." : "Deselect");
    } else {
        // An id that no record has, including an empty one, selects option 0.
        selector->setValue(0);
        selector->setOption(0, "Select...");
    }
}

/// The id of the record whose caption is the chosen option's label; empty for option 0, an
/// index outside the options or a caption no record has.
template <typename Record>
std::string selected_id(const OFX::ChoiceParam& selector, const std::vector<Record>& records) {
    // The record is found by caption, not by index, so with duplicate captions the first record
    // carrying that caption wins.
    int index = 0;
    selector.getValue(index);
    if (index <= 0 || index >= selector.getNOptions()) return {};
    std::string label;
    selector.getOption(index, label);
    for (const Record& record : records)
        if (record.caption == label) return record.id;
    return {};
}

/// The id of the first record; empty for an empty list.
template <typename Record>
std::string first_id(const std::vector<Record>& records) {
    // Used to pick the first model or format after the level above it changes.
    return records.empty() ? std::string() : records.front().id;
}

} // namespace

InputContext::InputContext(std::int32_t feature_word1, std::int32_t feature_word2,
                           std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner),
      catalogue_(std::make_shared<processor::video::StreamInputPlugin>()) {
    // Without an owner, no parameter is fetched and the selectors are not filled.
    if (!owner) return;
    if (owner->paramExists("inputEnabled")) defringe_enabled_ = owner->fetchBooleanParam("inputEnabled");
    if (owner->paramExists("cameraCAReductionAmount"))
        defringe_amount_ = owner->fetchDoubleParam("cameraCAReductionAmount");
    if (owner->paramExists("cameraCAReductionDetails"))
        defringe_details_ = owner->fetchDoubleParam("cameraCAReductionDetails");
    if (owner->paramExists("inputSource")) source_ = owner->fetchStrChoiceParam("inputSource");
    if (owner->paramExists("inputVendor")) vendor_ = owner->fetchChoiceParam("inputVendor");
    if (owner->paramExists("inputModel")) model_ = owner->fetchChoiceParam("inputModel");
    if (owner->paramExists("inputFormat")) format_ = owner->fetchChoiceParam("inputFormat");
    if (owner->paramExists("cameraDownloadButton"))
        download_button_ = owner->fetchPushButtonParam("cameraDownloadButton");
    if (owner->paramExists("inputVendorId")) vendor_id_ = owner->fetchStringParam("inputVendorId");
    if (owner->paramExists("inputModelId")) model_id_ = owner->fetchStringParam("inputModelId");
    if (owner->paramExists("inputFormatId")) format_id_ = owner->fetchStringParam("inputFormatId");
    if (owner->paramExists("cameraExposureComp")) {
        exposure_comp_ = owner->fetchDoubleParam("cameraExposureComp");
        // The exposure compensation is declared secret but shown on every instance that has it.
        exposure_comp_->setIsSecret(false);
    }
    if (owner->paramExists("inputTemperature")) temperature_ = owner->fetchDoubleParam("inputTemperature");
    if (owner->paramExists("inputTint")) tint_ = owner->fetchDoubleParam("inputTint");
    // Runs after every fetch, since it needs the source, the three selectors and the stored ids.
    update_camera_selectors();
}

InputContext::~InputContext() = default;

void InputContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    // The ranges and starting values come from the default state's input record.
    const auto& input = default_state().input;
    auto* page = desc.definePageParam("inputGroup");
    page->setLabels("Input", "Input", "Processing Input Timeline");
    page->setHint("Input");

    if (has_feature1(source_bit)) {
        // The options follow the input settings current now, not those of the panel's making.
        const processor::video::StreamInputPlugin catalogue;
        auto* source = define_str_choice_param(desc, "inputSource", "Source", "Choose Source Stream", page);
        // The default option is the catalogue entry that matches the default space by both type
        // and id.
        const SpaceDescriptor& fallback = catalogue.get_default();
        for (std::size_t i = 0; i < catalogue.size(); ++i) {
            const SpaceDescriptor& space = catalogue.get_descriptor(static_cast<std::int64_t>(i));
            // The option's value is the space's id and its label is the space's name;
            // selected_space looks the space up by this id.
            source->appendOption(space.id, space.name);
            if (space.type == fallback.type && space.id == fallback.id) source->setDefault(space.id);
        }
        const auto& exposure = input.camera.exposure;
        define_double_param(desc, "cameraExposureComp", "Exposure Comp.", "Camera Exposure Compensation", page,
                            exposure.compensation, exposure.min, exposure.max, 1.0 / exposure.delim, true);
        define_double_param(desc, "inputTemperature", "Temperature Comp.", "Source Temperature Compensation", page,
                            input.wb.temperature.value, input.wb.temperature.min, input.wb.temperature.max, 1, true);
        define_double_param(desc, "inputTint", "Tint Comp.", "Source Tint Compensation", page, input.wb.tint.value,
                            input.wb.tint.min, input.wb.tint.max, 1, true);
    }
    if (has_feature1(defringe_bit)) {
        const auto& ca = input.ca_reduction;
        define_double_param(desc, "cameraCAReductionAmount", "Defringe",
                            "Apply Purple Defringe (Chromatic Aberrations Reduction)", page, ca.amount.value,
                            ca.amount.min, ca.amount.max, 1, true);
        define_double_param(desc, "cameraCAReductionDetails", "Defringe Radius",
                            "Apply Purple Defringe (Chromatic Aberrations Details)", page, ca.details.value,
                            ca.details.min, ca.details.max, 1, true);
        define_bool_param(desc, "inputEnabled", "Defringe Enabled", page, enable_default(defringe_bit, ca.enabled));
    }
    // The chosen camera's ids, kept with the project.
    for (const char* name : {"inputVendorId", "inputModelId", "inputFormatId"}) {
        // Empty by default, which update_camera_selectors treats as no vendor, model or profile
        // chosen; they do not animate and persist with the project.
        auto* id = desc.defineStringParam(name);
        id->setDefault("");
        id->setAnimates(false);
        id->setIsPersistant(true);
        id->setIsSecret(true);
        page->addChild(*id);
    }
}

// Only the defringe switch is turned off; the camera choice and the compensations are left as they
// are.
State InputContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (defringe_enabled_) defringe_enabled_->setValue(false);
    state.input.ca_reduction.enabled = false;
    return state;
}

SpaceDescriptor InputContext::selected_space() const {
    std::string id;
    if (source_) source_->getValue(id);
    // Without a source selector the id stays empty and is looked up as any other id.
    return catalogue_->get_descriptor(catalogue_->find_by_id(id));
}

std::string InputContext::stored_id(const OFX::StringParam* param) {
    std::string id;
    if (param) param->getValue(id);
    return id;
}

void InputContext::update_camera_selectors() {
    // All four selectors are needed; with any one absent, nothing is rebuilt.
    if (!source_ || !vendor_ || !model_ || !format_) return;
    // For a source that is not a camera, the three selectors become a single disabled "Select..."
    // and the download button is hidden.
    if (!is_camera_source(selected_space())) {
        reset_selector(vendor_, false);
        reset_selector(model_, false);
        reset_selector(format_, false);
        if (download_button_) download_button_->setIsSecret(true);
        return;
    }
    // Without a user there is no camera storage, and the selectors keep their previous contents.
    if (!user()) return;
    platform::camera::ProfileStorage& storage = *user()->get_camera_storage();
    const auto vendors = storage.get_vendors();
    // The download button shows only while there is nothing to choose from.
    if (download_button_) download_button_->setIsSecret(!vendors.empty());
    const std::string vendor_id = stored_id(vendor_id_);
    const std::string model_id = stored_id(model_id_);
    const std::string profile_id = stored_id(format_id_);
    // Each level is listed from the stored ids above it. Example: with no vendor id stored, the
    // models are those of the empty vendor id, and the model selector is disabled.
    set_current_selector_id(vendor_id, vendor_, vendors);
    set_current_selector_id(model_id, model_, storage.get_models(vendor_id));
    set_current_selector_id(profile_id, format_, storage.get_formats(vendor_id, model_id));
    // A selector can be used only once the level above it has a stored id.
    vendor_->setEnabled(true);
    model_->setEnabled(!vendor_id.empty());
    format_->setEnabled(!model_id.empty());
}

State InputContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Only user edits act, and only while a user and its camera storage are present.
    if (!user() || args.reason != OFX::eChangeUserEdit) return state;
    platform::camera::ProfileStorage& storage = *user()->get_camera_storage();
    // The exposure compensation needs no selector work.
    if (name == "cameraExposureComp") return state;
    if (name == "inputSource" && source_) {
        update_camera_selectors();
    } else if (name == "inputVendor" && vendor_) {
        // A new vendor stores its id and resets the model and profile ids to that vendor's first
        // model and that model's first profile; choosing option 0 stores an empty vendor id.
        const std::string vendor_id = selected_id(*vendor_, storage.get_vendors());
        if (vendor_id_) {
            vendor_id_->setValue(vendor_id);
            if (model_id_) {
                const std::string model_id = first_id(storage.get_models(vendor_id));
                model_id_->setValue(model_id);
                if (format_id_) format_id_->setValue(first_id(storage.get_formats(vendor_id, model_id)));
            }
        }
        update_camera_selectors();
    } else if (name == "inputModel" && model_) {
        // The vendor stays as stored; only the model and its first profile change.
        const std::string vendor_id = stored_id(vendor_id_);
        const std::string model_id = selected_id(*model_, storage.get_models(vendor_id));
        if (model_id_) {
            model_id_->setValue(model_id);
            if (format_id_) format_id_->setValue(first_id(storage.get_formats(vendor_id, model_id)));
        }
        update_camera_selectors();
    } else if (name == "inputFormat" && format_) {
        // The profile list is rebuilt from the stored vendor and model ids so the selected label
        // can be mapped back to a profile id.
        const auto profiles = storage.get_formats(stored_id(vendor_id_), stored_id(model_id_));
        if (format_id_) format_id_->setValue(selected_id(*format_, profiles));
        update_camera_selectors();
    }
    return state;
}

// Rebuilds the camera selectors from the storage and leaves the state as it came in.
State InputContext::refresh_profiles(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    update_camera_selectors();
    return state;
}

State InputContext::update_state(State state, double time) {
    auto& input = state.input;
    // The amount starts at 0 before the read, unlike details, temperature and tint, which start
    // from the incoming state.
    input.ca_reduction.amount.value = 0.0f;
    read_double_param(defringe_amount_, time, input.ca_reduction.amount.value);
    read_double_param(defringe_details_, time, input.ca_reduction.details.value);
    // An absent defringe switch leaves the reduction off.
    input.ca_reduction.enabled = false;
    if (defringe_enabled_) defringe_enabled_->getValueAtTime(time, input.ca_reduction.enabled);
    if (exposure_comp_) {
        double value = 0;
        exposure_comp_->getValueAtTime(time, value);
        // Stored divided by the record's divisor: the slider's -3..3 becomes -0.75..0.75 with 4.
        input.camera.exposure.compensation = static_cast<float>(value / input.camera.exposure.delim);
    }
    read_double_param(temperature_, time, input.wb.temperature.value);
    read_double_param(tint_, time, input.wb.tint.value);
    input.space = selected_space();
    // The target space is always the catalogue's default, whatever the source.
    input.target_space = catalogue_->get_default();
    // Sources that are not cameras turn film compression on and skip the camera profile.
    if (!is_camera_source(input.space)) {
        state.film.compression_enabled = true;
        return state;
    }
    if (!user()) return state;
    const std::string profile_id = stored_id(format_id_);
    // With no camera profile chosen, the profile is marked as absent and film compression is
    // turned on.
    if (profile_id.empty()) {
        input.camera.profile.is_exist = false;
        state.film.compression_enabled = true;
    } else {
        // A profile the database no longer holds leaves the reference without a file.
        (void)platform::resolve_input_profile(state, profile_id, *user(), nullptr);
    }
    return state;
}

} // namespace korvell::ofx
