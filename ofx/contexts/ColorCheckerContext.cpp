/*
 * Builds the colour-checker generator panel, a choice of reference chart listed from
 * color_chart_names and an enabled switch, and copies both into state.color_checker. The
 * constructor fetches the two parameters from the owner; update_state reads them, falling back to
 * chart 0 for an index outside the list.
 */
#include "ofx/contexts/ColorCheckerContext.h"

#include "core/ChoiceLists.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/contexts/ParamDefinitions.h"
#include "ofx/support/ImageEffect.h"
#include "ofx/support/ImageEffectDescriptor.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"
#include "platform/User.h"

#include <string>

namespace korvell::ofx {

ColorCheckerContext::ColorCheckerContext(std::int32_t feature_word1, std::int32_t feature_word2,
                                         std::shared_ptr<platform::User> user, OFX::ImageEffect* owner)
    : EffectContext(feature_word1, feature_word2, std::move(user), owner) {
    if (!owner) return;
    chart_ = fetch_choice_param(*owner, "cc_Selector");
    enabled_ = fetch_bool_param(*owner, "cc_Enabled");
}

void ColorCheckerContext::define_params(OFX::ImageEffectDescriptor& desc, OFX::ContextEnum) {
    auto* page = define_panel_page(desc, "cc_Group", "Color Checker Generator");
    page->setHint("Color Checker Group");
    auto* chart = define_choice_param(desc, "cc_Selector", "CC Type", "CC Type", page);
    // Choosing a chart re-renders, and the choice cannot be keyed.
    chart->setEvaluateOnChange(true);
    chart->setAnimates(false);
    // Option order is the index stored in the record, so reordering color_chart_names changes
    // which chart a saved index shows.
    for (const std::string_view name : color_chart_names) chart->appendOption(std::string(name), std::string(name));
    define_bool_param(desc, "cc_Enabled", "Enabled", page, default_state().color_checker.enabled);
}

State ColorCheckerContext::update_state(State state, double time) {
    int chart = 0;
    // A missing parameter leaves chart 0, the first chart.
    if (chart_) chart_->getValueAtTime(time, chart);
    // A project or host may hand an index the list does not have: the first chart then.
    state.color_checker.chart =
        chart >= 0 && static_cast<std::size_t>(chart) < color_chart_names.size() ? chart : 0;
    if (enabled_) state.color_checker.enabled = bool_param_value(*enabled_);
    return state;
}

} // namespace korvell::ofx
