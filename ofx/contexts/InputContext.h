#pragma once

#include "core/states/SpaceDescriptor.h"
#include "ofx/contexts/EffectContext.h"

#include <memory>
#include <string>
#include <vector>

namespace OFX {
class BooleanParam;
class ChoiceParam;
class DoubleParam;
class PushButtonParam;
class StrChoiceParam;
class StringParam;
} // namespace OFX

namespace korvell::processor::video {
class StreamInputPlugin;
}

namespace korvell::ofx {

/// The panel of the source (the input record): the input colour space, camera exposure and
/// white-balance compensation (feature bit 0x2), purple defringe (bit 0x4), and the camera
/// chosen by vendor, model and profile when the source is a camera. The camera ids are kept
/// with the project in three hidden strings; the three camera selectors and the camera download
/// button are used where the owner's parameter set holds them.
class InputContext : public EffectContext {
public:
    /// Makes its own catalogue of input spaces from the process-wide input settings; with an
    /// owner, fetches its parameters and fills the camera selectors.
    InputContext(std::int32_t feature_word1, std::int32_t feature_word2, std::shared_ptr<platform::User> user,
                 OFX::ImageEffect* owner);
    ~InputContext() override;

    void define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum context) override;
    State disable(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string& name) override;
    State update_state(State state, double time) override;

private:
    /// The catalogue's space of the chosen source id; its default for an unknown id.
    SpaceDescriptor selected_space() const;
    /// Fills the vendor, model and camera-profile selectors from the camera database and the
    /// stored ids; with another source, leaves each a single disabled "Select...".
    void update_camera_selectors();
    /// The stored id of a hidden string; empty when the parameter is absent.
    static std::string stored_id(const OFX::StringParam* param);

    std::shared_ptr<processor::video::StreamInputPlugin> catalogue_;
    // Null where the owner's parameter set lacks the parameter. Not owned.
    OFX::BooleanParam* defringe_enabled_ = nullptr;
    OFX::DoubleParam* defringe_amount_ = nullptr;
    OFX::DoubleParam* defringe_details_ = nullptr;
    OFX::StrChoiceParam* source_ = nullptr;
    OFX::ChoiceParam* vendor_ = nullptr;
    OFX::ChoiceParam* model_ = nullptr;
    OFX::ChoiceParam* format_ = nullptr;
    OFX::PushButtonParam* download_button_ = nullptr;
    OFX::StringParam* vendor_id_ = nullptr;
    OFX::StringParam* model_id_ = nullptr;
    OFX::StringParam* format_id_ = nullptr;
    OFX::DoubleParam* exposure_comp_ = nullptr;
    OFX::DoubleParam* temperature_ = nullptr;
    OFX::DoubleParam* tint_ = nullptr;
};

} // namespace korvell::ofx
