/*
 * Keeps the built-in film gates as shared const definitions in a map keyed by the string_hash of
 * their id, with the hashes also listed in catalogue order. load builds a new table and replaces
 * the old one; get and get_by_id look up the map, and get_ids filters the ordered list by each
 * gate's modes. find_gate_shape searches one definition's shapes by exact id and throws when none
 * matches.
 */
#include "framework/gate/GateRepository.h"

#include "core/Error.h"
#include "core/StringHash.h"
#include "framework/gate/OverscanBundleDefinitions.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace korvell {

GateRepository::GateRepository() : impl_(std::make_shared<impl::gate_repo_impl>()) { load(); }

void GateRepository::load() {
    // Built aside and swapped in, so a failed allocation leaves the old contents.
    auto loaded = std::make_shared<impl::gate_repo_impl>();
    for (const OverscanBundleDefinition& definition : overscan_bundle_definitions()) {
        const std::uint64_t hash = string_hash(definition.id);
        loaded->definitions[hash] = std::make_shared<const OverscanBundleDefinition>(definition);
        loaded->ids.push_back(hash);
    }
    // The old table is replaced only after every definition has been copied.
    impl_ = std::move(loaded);
}

std::shared_ptr<const OverscanBundleDefinition> GateRepository::get(std::uint64_t id_hash) const {
    const auto found = impl_->definitions.find(id_hash);
    return found == impl_->definitions.end() ? nullptr : found->second;
}

std::shared_ptr<const OverscanBundleDefinition> GateRepository::get_by_id(std::string_view id) const {
    return get(string_hash(id));
}

std::vector<std::uint64_t> GateRepository::get_ids(const std::vector<std::int32_t>& filter) const {
    if (filter.empty()) return impl_->ids;
    std::vector<std::uint64_t> ids;
    for (const std::uint64_t hash : impl_->ids) {
        // Bound by reference, so the modes are read in place for each gate.
        const std::vector<std::int32_t>& modes = impl_->definitions.at(hash)->modes;
        // Tested once per gate, so a gate matching several filter values is listed once.
        const bool tagged = std::ranges::any_of(filter, [&](std::int32_t mode) { return std::ranges::find(modes, mode) != modes.end(); });
        if (tagged) ids.push_back(hash);
    }
    return ids;
}

const GateRepository& gate_repo_instance() {
    static const GateRepository repository;
    return repository;
}

std::shared_ptr<const OverscanBundleDefinition> repo_get_by_hash(const GateRepository& repository,
                                                                 std::uint64_t id_hash) {
    return repository.get(id_hash);
}

const OverscanPatchDefinition& find_gate_shape(const OverscanBundleDefinition& definition, std::string_view shape_id) {
    // Shapes are searched in their stored order, so the first with a matching id is returned.
    for (const OverscanPatchDefinition& shape : definition.shapes)
        if (shape.state.id == shape_id) return shape;
    // Copied to a std::string because a string_view need not end in a null, and c_str needs one.
    const std::string id(shape_id);
    throw std::runtime_error(Error(ErrorCode::not_found, format_error_message("Gate %s not found: ", id.c_str())).message());
}

} // namespace korvell
