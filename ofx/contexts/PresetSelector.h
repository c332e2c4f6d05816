#pragma once

#include "core/presets/ProfileRepositories.h"
#include "ofx/contexts/PanelParams.h"
#include "ofx/support/Log.h"
#include "ofx/support/Param.h"
#include "ofx/support/ParamDescriptor.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The preset selector of a panel: "Custom" (the panel's own sliders) followed by the presets of
// the bundle's preset list for the panel's effect. `List` is one of the lists of
// core/presets/ProfileRepositories.h. Log lines go to the OpenFX log and start with `where`,
// the panel's "Class::operation".
namespace korvell::ofx {

/// The option that lets the panel's own sliders apply.
inline constexpr const char* custom_preset_id = "custom";

/// Whether a selector value lets the panel's sliders apply: "custom", and also an empty value,
/// which is all a selector holds when the bundle has no presets for the panel: there is nothing
/// to look up, so nothing is logged frame after frame and the sliders are not left dead.
bool is_custom_preset(const std::string& value);

/// The selector's current value; "custom" without a selector.
std::string preset_choice(const OFX::StrChoiceParam* selector);

/// Enables the parameters that a preset drives exactly when the selector's value is custom, so a
/// preset greys them; nothing changes without a selector.
void enable_preset_driven(const OFX::StrChoiceParam* selector, const std::vector<OFX::ValueParam*>& params);

/// The effect's preset list; null, logged as "<where>: No profile repo found: <error>", when
/// the bundle has none.
template <class List>
std::shared_ptr<const List> preset_list(const char* where) {
    auto found = states::get_profile_repository<List>();
    if (!found) {
        OFX::Log::error(true, "%s: No profile repo found: %s", where, found.error().message().c_str());
        return nullptr;
    }
    return *found;
}

/// The preset item type of a list.
template <class List>
using PresetItem = typename decltype(List::profiles)::value_type;

/// The preset with this id. A missing list is logged with `list_where`; a missing id with
/// "<id_where>: No profile found with id: <id>" unless `id_where` is null.
template <class List>
std::optional<PresetItem<List>> find_preset(const std::string& id, const char* list_where, const char* id_where) {
    const auto list = preset_list<List>(list_where);
    if (!list) return std::nullopt;
    auto found = list->get_by_id(id);
    if (!found) {
        if (id_where) OFX::Log::error(true, "%s: No profile found with id: %s", id_where, id.c_str());
        return std::nullopt;
    }
    return std::move(*found);
}

/// Takes a preset's whole record but keeps the record's tool-present flag: that flag is the
/// instance's mark that the panel exists, which no preset file carries.
template <class Record>
void take_preset(Record& record, const Record& preset) {
    const bool include = record.include;
    record = preset;
    record.include = include;
}

/// Appends "Custom", then every preset that has an id and a name, in the list's order, to a
/// selector or its description. The list's default preset, or the first listed one when the
/// default names none of them, becomes the selector's default, and `set_defaults(record)` gives
/// the panel's sliders that preset's values as their defaults. Returns the default id; empty
/// when no preset is listed.
template <class List, class Selector, class SetDefaults>
std::string append_preset_options(Selector& selector, const List& list, SetDefaults&& set_defaults) {
    selector.appendOption(custom_preset_id, "Custom");
    const auto listed = [](const PresetItem<List>& preset) { return !preset.id.empty() && !preset.name.empty(); };
    std::string default_id = list.default_id;
    // A default that is not among the options would leave the selector on a value it does not offer.
    if (std::none_of(list.profiles.begin(), list.profiles.end(),
                     [&](const PresetItem<List>& preset) { return listed(preset) && preset.id == default_id; }))
        default_id.clear();
    for (const auto& preset : list.profiles) {
        if (!listed(preset)) continue;
        selector.appendOption(preset.id, preset.name);
        if (default_id.empty()) default_id = preset.id;
        if (preset.id == default_id) {
            selector.setDefault(preset.id);
            set_defaults(preset.profile);
        }
    }
    return default_id;
}

/// Offers the presets in the description too, with the same default, and lets `set_defaults`
/// give the described sliders the default preset's values. A host makes a new instance's values
/// from the description: one that keeps a choice as an option index would otherwise start the
/// selector on option 0, "Custom", and every host would start the sliders on the built-in values
/// rather than the default preset's. Without a list nothing is added and nothing logged (the
/// instance's fill reports it).
template <class List, class SetDefaults>
void describe_preset_selector(OFX::StrChoiceParamDescriptor& selector, SetDefaults&& set_defaults) {
    if (const auto list = states::get_profile_repository<List>()) append_preset_options(selector, **list, set_defaults);
}

/// Fills the selector anew with the options of append_preset_options. A selector without a value
/// takes the default; a saved value stays. Without a list the selector is left with no options.
template <class List, class SetDefaults>
void fill_preset_selector(OFX::StrChoiceParam& selector, const char* where, SetDefaults&& set_defaults) {
    delete_keys(selector);
    if (selector.getNOptions() > 0) selector.resetOptions();
    const auto list = preset_list<List>(where);
    if (!list) return;
    const std::string default_id = append_preset_options(selector, *list, set_defaults);
    std::string value;
    selector.getValue(value);
    if (value.empty() && !default_id.empty()) selector.setValue(default_id);
}

} // namespace korvell::ofx
