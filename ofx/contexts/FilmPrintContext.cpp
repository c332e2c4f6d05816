/*
 * Ties the print record, its colour head and its split toning to an effect instance. define_params
 * declares the print page and the colour-head page only when feature word 1 has their bits, and
 * the constructor fetches each parameter by the same name. changed_param reacts to user edits by
 * writing other parameters, such as ganged filters or Target White. update_state copies every
 * present parameter into the State at a time and resolves the chosen print profile.
 * fill_print_profiles rebuilds the selector from a process-wide list that instances share, keeping
 * the current choice when it is still offered.
 */
#include "ofx/contexts/FilmPrintContext.h"

#include "ofx/contexts/ContextSet.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/contexts/ParamAccess.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Log.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/ProfileResolution.h"
#include "platform/User.h"
#include "platform/print/ProfileStorage.h"

#include <algorithm>
#include <limits>

namespace korvell::ofx {

namespace {

/// Bits of feature word 1 that declare the print page and the colour-head page.
constexpr std::uint32_t print_page = feature::print | feature::film_breath;
constexpr std::uint32_t color_head_page = feature::color_head | feature::film_breath;

// These names are used by define_params, the constructor and changed_param, so one constant keeps
// the three in step.
constexpr const char* gang_switch = "colorHeadGang";
constexpr const char* yellow_filter = "slideColorHeadYellow";
constexpr const char* magenta_filter = "slideColorHeadMagenta";
constexpr const char* cyan_filter = "slideColorHeadCyan";
constexpr const char* profile_selector = "printProfileList";

/// A slider over a range record's bounds.
void define_range(OFX::ImageEffectDescriptor& desc, const std::string& name, const std::string& label,
                  const std::string& hint, OFX::PageParamDescriptor* page, const states::MappedRange& range) {
    // The range record's value, min and max become the slider's default and bounds.
    define_double_param(desc, name, label, hint, page, range.value, range.min, range.max, 1, true);
}

} // namespace

FilmPrintContext::FilmPrintContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                   std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    using PS = OFX::ParamSet;
    profile_list_ = fetch_if_present(owner, profile_selector, &PS::fetchStrChoiceParam);
    download_button_ = fetch_if_present(owner, "printDownloadButton", &PS::fetchPushButtonParam);
    target_white_ = fetch_if_present(owner, "printIndexISO", &PS::fetchDoubleParam);
    exposure_ = fetch_if_present(owner, "printCorrectionExposure", &PS::fetchDoubleParam);
    contrast_ = fetch_if_present(owner, "printCorrectionContrast", &PS::fetchDoubleParam);
    color_density_ = fetch_if_present(owner, "printCorrectionColorDensity", &PS::fetchDoubleParam);
    saturation_ = fetch_if_present(owner, "printCorrectionSaturation", &PS::fetchDoubleParam);
    film_emulation_ = fetch_if_present(owner, "printCorrectionFilmEmulation", &PS::fetchBooleanParam);
    print_enabled_ = fetch_if_present(owner, "printCorrectionEnabled", &PS::fetchBooleanParam);
    yellow_ = fetch_if_present(owner, yellow_filter, &PS::fetchDoubleParam);
    magenta_ = fetch_if_present(owner, magenta_filter, &PS::fetchDoubleParam);
    cyan_ = fetch_if_present(owner, cyan_filter, &PS::fetchDoubleParam);
    preserve_exposure_ = fetch_if_present(owner, "colorHeadPreserveExposure", &PS::fetchDoubleParam);
    impact_ = fetch_if_present(owner, "colorHeadImpact", &PS::fetchDoubleParam);
    color_head_enabled_ = fetch_if_present(owner, "colorHeadEnabled", &PS::fetchBooleanParam);
    gang_ = fetch_if_present(owner, gang_switch, &PS::fetchBooleanParam);
    shadows_ = fetch_if_present(owner, "colorHeadShadowsHue", &PS::fetchDoubleParam);
    midtones_ = fetch_if_present(owner, "colorHeadMidtonesHue", &PS::fetchDoubleParam);
    highlights_ = fetch_if_present(owner, "colorHeadHighlightsHue", &PS::fetchDoubleParam);
    // This runs last because it uses profile_list_, download_button_ and target_white_ fetched
    // above. Passing true rebuilds the shared list from the print database before filling the
    // selector.
    fill_print_profiles(true);
}

void FilmPrintContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    const states::Print& d = default_state().print_options;
    if (has_feature1(print_page)) {
        auto* page = desc.definePageParam("printCorrectionGroup");
        page->setLabels("Print", "Print", "Print");
        page->setHint("Print Options");
        if (has_feature1(feature::print_media)) {
            // Options and default come per instance, from the print database.
            define_str_choice_param(desc, profile_selector, "Profile", "Choose Print Profile", page);
            auto* download = desc.definePushButtonParam("printDownloadButton");
            download->setLabels("Download Profiles", "Download Profiles", "Download Profiles");
            // The button starts hidden; fill_print_profiles shows it only when the database
            // supplied no profile.
            download->setIsSecret(true);
            page->addChild(*download);
            define_double_param(desc, "printIndexISO", "Target White", "Target White", page, d.print_media.iso_index,
                                -2, 2, 0.01, true);
            // The bounds span the whole int range, so any hash value fits. The parameter does not
            // animate and is hidden from the panel.
            auto* hash = define_int_param(desc, "printProfileHash", "Current Print Hash", "", page, 0,
                                          std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), true);
            hash->setAnimates(false);
            hash->setIsSecret(true);
        }
        define_double_param(desc, "printCorrectionExposure", "Exposure (Ev)",
                            "Apply film positive slide Exposure correction", page, d.exposure, -3, 3, 0.01, true);
        define_range(desc, "printCorrectionContrast", "Tonal Contrast", "Apply film positive slide Contrast correction",
                     page, d.tonal_contrast);
        define_range(desc, "printCorrectionColorDensity", "Color Density",
                     "Apply film positive slide Color Density correction", page, d.color_density);
        define_range(desc, "printCorrectionSaturation", "Saturation", "Apply film saturation correction", page,
                     d.saturation);
        // Switches on these pages are set not to animate, so their value is the same at every
        // time.
        define_switch(desc, "printCorrectionFilmEmulation", "Analogue Range Limiter", "Analogue Range Limiter", *page,
                      d.print_film_emulation)
            ->setAnimates(false);
        define_switch(desc, "printCorrectionEnabled", "Enabled", "Enabled", *page, d.enabled)->setAnimates(false);
    }
    if (has_feature1(color_head_page)) {
        const states::ColorHead& head = d.color_head;
        auto* page = desc.definePageParam("colorHeadGroup");
        page->setLabels("Color Head", "YMC CH", "Color Head");
        page->setHint("YMC Color Head");
        define_range(desc, yellow_filter, "Yellow - Blue", "Apply Yellow Filter", page, head.yellow);
        define_range(desc, magenta_filter, "Magenta - Green", "Apply Magenta Filter", page, head.magenta);
        define_range(desc, cyan_filter, "Cyan - Red", "Apply Cyan Filter", page, head.cyan);
        define_switch(desc, gang_switch, "Gang", "Gang Filters", *page, head.colors_gang)->setAnimates(false);
        define_range(desc, "colorHeadShadowsHue", "Shadows Tone", "Shadow Tone", page, d.toning.shadows);
        define_range(desc, "colorHeadMidtonesHue", "Midtones Tone", "Midtones Tone", page, d.toning.midtones);
        define_range(desc, "colorHeadHighlightsHue", "Highlights Tone", "Highlight Tone", page, d.toning.highlights);
        define_range(desc, "colorHeadPreserveExposure", "Preserve Exposure", "Preserve Exposure", page,
                     head.preserve_exposure);
        define_range(desc, "colorHeadImpact", "Impact", "CH Impact", page, head.blending.opacity);
        // Whether the switch starts on is decided by enable_default from feature::color_head and
        // the record's default.
        define_switch(desc, "colorHeadEnabled", "Enabled", "Enable Color Head", *page,
                      enable_default(feature::color_head, head.enabled));
    }
}

// Split toning has no switch of its own; update_state makes it follow the colour head, so
// disabling turns off both, as well as print.
State FilmPrintContext::disable(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    if (print_enabled_) print_enabled_->setValue(false);
    if (color_head_enabled_) color_head_enabled_->setValue(false);
    state.print_options.enabled = false;
    state.print_options.color_head.enabled = false;
    state.print_options.toning.enabled = false;
    return state;
}

// Skips `moved` by pointer comparison. For example, yellow moved to 0.3 sets magenta and cyan to
// 0.3, and yellow itself is not written.
void FilmPrintContext::gang_filters(const OFX::DoubleParam& moved, double time) {
    double value = 0;
    moved.getValueAtTime(time, value);
    for (OFX::DoubleParam* filter : {yellow_, magenta_, cyan_})
        if (filter && filter != &moved) filter->setValue(value);
}

State FilmPrintContext::changed_param(State state, const OFX::InstanceChangedArgs& args, const std::string& name) {
    // Values this code sets with setValue come back with a plugin-edit reason and stop here, so
    // ganged filters do not set each other again in a loop.
    if (args.reason != OFX::eChangeUserEdit) return state;
    const bool gang = gang_ && bool_param_value(*gang_);
    // Turning the gang on resets all three filters to their defaults, so they start equal. Turning
    // it off leaves them as they are.
    if (gang && name == gang_switch) {
        const states::ColorHead& head = default_state().print_options.color_head;
        if (yellow_) yellow_->setValue(head.yellow.value);
        if (magenta_) magenta_->setValue(head.magenta.value);
        if (cyan_) cyan_->setValue(head.cyan.value);
    } else if (gang && name == yellow_filter && yellow_) {
        gang_filters(*yellow_, args.time);
    } else if (gang && name == magenta_filter && magenta_) {
        gang_filters(*magenta_, args.time);
    } else if (gang && name == cyan_filter && cyan_) {
        gang_filters(*cyan_, args.time);
    } else if (name == profile_selector && profile_list_) {
        const std::string id = current_string(*profile_list_);
        OFX::Log::print("Print Film profile[%s] is changed", id.c_str());
        const auto chosen = std::ranges::find(choices_, id, &platform::PrintProfileChoice::id);
        // An id not found among choices_ leaves Target White untouched.
        if (chosen != choices_.end() && target_white_) {
            target_white_->setEnabled(chosen->uses_target_white);
            // A profile that uses Target White also has it reset to the record's default.
            if (chosen->uses_target_white) target_white_->setValue(default_state().print_options.print_media.iso_index);
        }
    }
    return state;
}

// Only the selector changes; the State is returned as passed in.
State FilmPrintContext::refresh_profiles(State state, const OFX::InstanceChangedArgs&, const std::string&) {
    fill_print_profiles(true);
    return state;
}

void FilmPrintContext::fill_print_profiles(bool refresh) {
    if (!profile_list_) return;
    if (!user()) {
        OFX::Log::error(true, "Print Film profiles db error: user container is null");
        return;
    }
    // A null storage gives no ids, which counts as nothing supplied.
    const auto& storage = user()->get_print_storage();
    const std::vector<std::string> ids = storage ? storage->get_profile_ids() : std::vector<std::string>{};
    bool none_supplied = true;
    // With refresh, ids whose get_profile returns nothing are skipped. The shared list is refilled
    // only when the database has ids, so an empty database leaves the list as it was.
    if (refresh) {
        if (!ids.empty()) {
            std::vector<platform::ProfileInfo> profiles;
            for (const std::string& id : ids)
                if (auto profile = storage->get_profile(id)) profiles.push_back(std::move(*profile));
            none_supplied = profiles.empty();
            // One locked step: other instances copy the list meanwhile.
            platform::print_profile_list_instance().refill(profiles);
        }
    } else {
        none_supplied = ids.empty();
    }
    // The copy is taken even when no refill happened, so this instance picks up a list that other
    // instances have filled.
    choices_ = platform::print_profile_list_instance().copy();
    // The download button shows only while the print database supplies nothing.
    if (download_button_) download_button_->setIsSecret(!none_supplied);

    // The current choice is read before resetOptions, which drops the options it names.
    const std::string chosen = current_string(*profile_list_);
    if (profile_list_->getNOptions() > 0) profile_list_->resetOptions();
    // choices_.size() marks "not found"; if an id occurs twice, the last match is kept.
    std::size_t matched = choices_.size();
    for (std::size_t i = 0; i < choices_.size(); ++i) {
        profile_list_->appendOption(choices_[i].id, choices_[i].name);
        if (choices_[i].id == chosen) {
            profile_list_->setValue(chosen);
            matched = i;
        }
    }
    // Target White is greyed first, so an empty list leaves it disabled.
    if (target_white_) target_white_->setEnabled(false);
    if (choices_.empty()) return;
    profile_list_->setDefault(choices_.front().id);
    // A chosen id no longer offered, such as a profile gone from the database, falls back to the
    // first entry.
    if (matched == choices_.size()) {
        profile_list_->setValue(choices_.front().id);
        matched = 0;
    }
    // matched is now a valid index, because choices_ is non-empty here.
    if (target_white_) target_white_->setEnabled(choices_[matched].uses_target_white);
}

State FilmPrintContext::update_state(State state, double time) {
    states::Print& p = state.print_options;
    // A missing slider leaves its State field at the incoming value.
    if (exposure_) p.exposure = float_at(*exposure_, time);
    if (target_white_) p.print_media.iso_index = float_at(*target_white_, time);
    if (contrast_) p.tonal_contrast.value = float_at(*contrast_, time);
    if (color_density_) p.color_density.value = float_at(*color_density_, time);
    if (saturation_) p.saturation.value = float_at(*saturation_, time);
    // A missing switch reads as false through the short-circuit, so the State field is switched
    // off rather than kept.
    p.print_film_emulation = film_emulation_ && bool_param_value(*film_emulation_);
    p.enabled = print_enabled_ && bool_param_value(*print_enabled_);
    if (preserve_exposure_) p.color_head.preserve_exposure.value = float_at(*preserve_exposure_, time);
    if (impact_) p.color_head.blending.opacity.value = float_at(*impact_, time);
    p.color_head.enabled = color_head_enabled_ && bool_param_value(*color_head_enabled_);
    // Split toning has no switch of its own and always follows the colour head.
    p.toning.enabled = p.color_head.enabled;
    if (gang_) p.color_head.colors_gang = bool_param_value(*gang_);
    if (yellow_) p.color_head.yellow.value = float_at(*yellow_, time);
    if (magenta_) p.color_head.magenta.value = float_at(*magenta_, time);
    if (cyan_) p.color_head.cyan.value = float_at(*cyan_, time);
    if (shadows_) p.toning.shadows.value = float_at(*shadows_, time);
    if (midtones_) p.toning.midtones.value = float_at(*midtones_, time);
    if (highlights_) p.toning.highlights.value = float_at(*highlights_, time);
    // Resolution needs both the selector and the user container; without either, the profile
    // fields keep their incoming values.
    if (profile_list_ && user()) {
        // Always succeeds; the profile fields follow the chosen entry.
        (void)platform::resolve_print_profile(state, current_string(*profile_list_), *user());
    }
    return state;
}

} // namespace korvell::ofx
