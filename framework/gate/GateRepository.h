#pragma once

#include "framework/gate/OverscanBundleDefinition.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace korvell {

namespace impl {
struct gate_repo_impl {
    /// Id hashes in load order.
    std::vector<std::uint64_t> ids;
    std::map<std::uint64_t, std::shared_ptr<const OverscanBundleDefinition>> definitions;
};
} // namespace impl

/// The built-in film gates, keyed by string_hash of their id. Immutable once constructed, so
/// any number of threads read it without a lock; lookups never insert.
class GateRepository {
public:
    /// Loads the catalogue.
    GateRepository();

    /// Replaces the contents with a copy of every built-in gate, in catalogue order. Not for a
    /// repository that other threads read (the process-wide one is handed out const).
    void load();

    /// The gate stored under `id_hash`, or empty.
    std::shared_ptr<const OverscanBundleDefinition> get(std::uint64_t id_hash) const;
    /// The gate whose id is `id`, or empty.
    std::shared_ptr<const OverscanBundleDefinition> get_by_id(std::string_view id) const;
    /// With an empty filter every id hash in catalogue order; otherwise, in the same order, the
    /// hash of each gate whose modes hold a value of the filter, once.
    std::vector<std::uint64_t> get_ids(const std::vector<std::int32_t>& filter) const;

private:
    std::shared_ptr<impl::gate_repo_impl> impl_;
};

/// The process-wide repository, made by the first call (concurrent first calls wait for it) and
/// destroyed at module unload. Never call it while the module's static objects are being made.
const GateRepository& gate_repo_instance();

/// The gate stored under `id_hash` (the panels' name for GateRepository::get).
std::shared_ptr<const OverscanBundleDefinition> repo_get_by_hash(const GateRepository& repository,
                                                                 std::uint64_t id_hash);

/// The first shape of `definition` whose id equals `shape_id` exactly (case counts). Throws
/// std::runtime_error "Korvell error: Gate <shape_id> not found: " when there is none.
const OverscanPatchDefinition& find_gate_shape(const OverscanBundleDefinition& definition, std::string_view shape_id);

} // namespace korvell
