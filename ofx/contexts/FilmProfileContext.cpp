/*
 * Binds the film-stock and film-developer panel to the host's parameters. define_params describes
 * them. The constructor fetches whichever the owner defines and fills the profile selector.
 * update_state copies their values at a given time into a State. fill_film_profiles rebuilds the
 * selector from the user's film-profile storage: while the storage is empty it offers one disabled
 * update option and reveals the download button. It also remembers the plug-in's default profile
 * id for later fills and for changed_param, which clears the selector's keys and reapplies that
 * default.
 */
#include "ofx/contexts/FilmProfileContext.h"

#include "framework/processor/Settings.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Log.h"
#include "platform/ProfileResolution.h"
#include "platform/User.h"
#include "platform/film/ProfileStorage.h"

namespace korvell::ofx {

namespace {

// Passed to enable_default for the film Enabled default; unlike developer_bit, it does not decide
// whether any parameter is defined.
constexpr std::uint32_t film_profile_bit = 0x8;
// Bit of the first feature word that gates the whole developer page in define_params, and also
// feeds enable_default for that page's Enabled toggle.
constexpr std::uint32_t developer_bit = 0x80000;
/// The developer sliders step by the single-precision 0.1, as stored projects expect.
constexpr double developer_step = static_cast<double>(0.1f);

// Id of the lone option offered while the film database is empty; it is also made the selector's
// default then.
constexpr const char* update_profiles_id = "update_profiles";
// The selector's normal hint, restored by fill_film_profiles after an empty-database fill replaced
// it.
constexpr const char* profile_list_hint = "Choose Film Profile";

} // namespace

FilmProfileContext::FilmProfileContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                       std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    // Without an owner every parameter pointer stays null and no fill runs.
    if (!owner) return;
    // Each parameter is fetched only if the owner's set defines it, so an instance described
    // without the developer page keeps those pointers null and update_state skips them.
    if (owner->paramExists("filmDownloadButton")) download_button_ = owner->fetchPushButtonParam("filmDownloadButton");
    if (owner->paramExists("profileList")) profile_list_ = owner->fetchStrChoiceParam("profileList");
    if (owner->paramExists("indexISO")) iso_index_ = owner->fetchDoubleParam("indexISO");
    if (owner->paramExists("profileEnabled")) enabled_ = owner->fetchBooleanParam("profileEnabled");
    if (owner->paramExists("developerColorBoost"))
        developer_color_boost_ = owner->fetchDoubleParam("developerColorBoost");
    if (owner->paramExists("developerContrastGain"))
        developer_contrast_ = owner->fetchDoubleParam("developerContrastGain");
    if (owner->paramExists("developerContrastBase"))
        developer_midtone_ = owner->fetchDoubleParam("developerContrastBase");
    if (owner->paramExists("developerContrastColor"))
        developer_color_contrast_ = owner->fetchDoubleParam("developerContrastColor");
    if (owner->paramExists("developerEnabled")) developer_enabled_ = owner->fetchBooleanParam("developerEnabled");
    // Runs last because it needs profile_list_ and download_button_ already fetched.
    fill_film_profiles(0.0);
}

void FilmProfileContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const State& defaults = default_state();
    auto* film = desc.definePageParam("profilesGroup");
    film->setLabels("Film", "Film", "Film");
    film->setHint("Korvell Film Profiles");
    define_str_choice_param(desc, "profileList", "Profile", profile_list_hint, film);
    auto* download = desc.definePushButtonParam("filmDownloadButton");
    download->setLabels("Download Profiles", "Download Profiles", "Download Profiles");
    // Hidden at first; fill_film_profiles shows it only while the film database is empty.
    download->setIsSecret(true);
    film->addChild(*download);
    // Push/pull in EV, from -2 to 2 in steps of 0.01.
    define_double_param(desc, "indexISO", "Push/Pull (Ev)", "Apply Film Pull/Push Correction", film,
                        defaults.film.iso_index, -2, 2, 0.01, true);
    define_bool_param(desc, "profileEnabled", "Enabled", film, enable_default(film_profile_bit, defaults.film.enabled));
    // Without the developer bit no developer parameters exist, and the constructor's paramExists
    // checks leave their pointers null.
    if (!has_feature1(developer_bit)) return;

    const auto& d = defaults.input.developer;
    auto* developer = desc.definePageParam("developerGroup");
    developer->setLabels("Film Developer", "Developer", "Film Developer Preparation");
    developer->setHint("Film Developer Preparation");
    // Each slider's default and bounds come from the matching range of the input's developer
    // record; this "Base" parameter feeds midtone_point.
    define_double_param(desc, "developerContrastGain", "Contrast Boost", "Contrast Boost", developer, d.contrast.value,
                        d.contrast.min, d.contrast.max, developer_step, true);
    define_double_param(desc, "developerContrastBase", "Gamma Correction", "Gamma Correction", developer,
                        d.midtone_point.value, d.midtone_point.min, d.midtone_point.max, developer_step, true);
    define_double_param(desc, "developerContrastColor", "Color Separation", "Color Separation", developer,
                        d.color_contrast.value, d.color_contrast.min, d.color_contrast.max, developer_step, true);
    define_double_param(desc, "developerColorBoost", "Color Boost", "Color Boost", developer, d.color_boost.value,
                        d.color_boost.min, d.color_boost.max, developer_step, true);
    define_bool_param(desc, "developerEnabled", "Enabled", developer, enable_default(developer_bit, d.enabled));
}

void FilmProfileContext::fill_film_profiles(double time) {
    // Nothing to fill when the owner has no selector.
    if (!profile_list_) return;
    if (!user()) {
        OFX::Log::error(true, "Profiles db error: user container is null");
        return;
    }
    platform::film::ProfileStorage& storage = *user()->get_film_storage();
    const std::vector<std::string> ids = storage.get_profile_ids();
    // Empty database: all options give way to the single update entry, the selector is disabled
    // and the download button is shown.
    if (ids.empty()) {
        // Every fill on an empty database would otherwise add one more invitation.
        profile_list_->resetOptions();
        profile_list_->appendOption(update_profiles_id, "Update Profiles");
        profile_list_->setHint("Check updates to download profiles");
        profile_list_->setDefault(update_profiles_id);
        profile_list_->setEnabled(false);
        if (download_button_) download_button_->setIsSecret(false);
        OFX::Log::error(true, "Profiles db is empty: user container path: %s", user()->get_film_luts_path().c_str());
        return;
    }

    // Resolved once: the first fill that finds the plug-in's default profile stores its id, and
    // later fills keep that id.
    if (default_profile_id_.empty())
        if (const auto profile = storage.get_profile(processor::default_film_profile_id())) default_profile_id_ = profile->id;
    // Clearing before appending keeps repeated fills from duplicating options.
    if (profile_list_->getNOptions() > 0) profile_list_->resetOptions();
    // Ids for which get_profile returns nothing are skipped, so the list can be shorter than ids.
    for (const std::string& id : ids)
        if (const auto profile = storage.get_profile(id)) profile_list_->appendOption(profile->id, profile->caption);
    profile_list_->setDefault(default_profile_id_);
    // An earlier fill on an empty database left the invitation's hint.
    profile_list_->setHint(profile_list_hint);
    profile_list_->setEnabled(true);

    std::string selected;
    profile_list_->getValueAtTime(time, selected);
    // Keeps the user's current choice when one is set. For example, a fresh instance reads an
    // empty value and selects the default profile.
    if (selected.empty()) selected = default_profile_id_;
    // The choice is written back only when storage holds it and its ordered index is 0 or more;
    // otherwise the selector's value is left untouched.
    if (const auto profile = storage.get_profile(selected); profile && storage.get_ordered_index(*profile) >= 0) {
        // The selector does not animate: on a host that cannot delete keys there are none to lose.
        delete_keys(*profile_list_);
        profile_list_->setValueAtTime(time, profile->id);
    }
    // Profiles exist now, so the download button is hidden again.
    if (download_button_) download_button_->setIsSecret(true);
}

State FilmProfileContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (enabled_) enabled_->setValue(false);
    if (developer_enabled_) developer_enabled_->setValue(false);
    // The returned State is switched off even when the parameters are missing.
    state.film.enabled = false;
    state.input.developer.enabled = false;
    return state;
}

State FilmProfileContext::changed_param(State state, const OFX::InstanceChangedArgs&, const std::string& name) {
    // Only edits of the profile selector act here; in every case the State passes through
    // unchanged.
    if (name != "profileList" || !profile_list_) return state;
    // Removes any keys so one value holds at every time, then reapplies the remembered default
    // when one was found.
    delete_keys(*profile_list_);
    if (!default_profile_id_.empty()) profile_list_->setDefault(default_profile_id_);
    return state;
}

State FilmProfileContext::refresh_profiles(State state, const OFX::InstanceChangedArgs& args, const std::string&) {
    // Re-reads the storage at the event's time; the State is not changed.
    fill_film_profiles(args.time);
    return state;
}

State FilmProfileContext::update_state(State state, double time) {
    // Both the selector and the user are needed to resolve the chosen id into the State's film
    // reference.
    if (profile_list_ && user()) {
        std::string id;
        profile_list_->getValueAtTime(time, id);
        // A profile the database does not hold leaves the reference naming it without a file,
        // which the film kernels skip.
        (void)platform::resolve_film_profile(state, id, *user());
    }
    // Each value is read only when its parameter was fetched; a missing parameter leaves the
    // incoming State's value in place.
    if (enabled_) enabled_->getValueAtTime(time, state.film.enabled);
    read_double_param(iso_index_, time, state.film.iso_index);
    auto& developer = state.input.developer;
    read_double_param(developer_contrast_, time, developer.contrast.value);
    read_double_param(developer_midtone_, time, developer.midtone_point.value);
    read_double_param(developer_color_contrast_, time, developer.color_contrast.value);
    read_double_param(developer_color_boost_, time, developer.color_boost.value);
    if (developer_enabled_) developer_enabled_->getValueAtTime(time, developer.enabled);
    return state;
}

} // namespace korvell::ofx
