#pragma once

#include "framework/damage/PatchBundle.h"
#include "framework/damage/PatchBundleDefinitions.h"

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace korvell {

namespace impl {
struct patch_repo_impl {
    /// Id hashes in registry order.
    std::vector<std::uint64_t> ids;
    std::map<std::uint64_t, std::shared_ptr<const PatchBundle>> bundles;
};
} // namespace impl

/// The damage types as bundles, keyed by string_hash of their id. Immutable once constructed,
/// so any number of threads read it without a lock; lookups never insert.
class patch_repo {
public:
    /// One bundle per entry of the damage-type registry, in registry order.
    patch_repo();
    /// One bundle per definition, in the given order; a later definition with an id seen before
    /// replaces the bundle but keeps the first position.
    explicit patch_repo(std::span<const PatchBundleDefinition> definitions);

    /// With an empty filter every id hash in registry order; otherwise, in the same order, the
    /// hash of each type whose modes hold a value of the filter, once.
    std::vector<std::uint64_t> get_ids(const std::vector<std::int32_t>& filter) const;
    /// The bundle stored under `id_hash`, or empty.
    std::shared_ptr<const PatchBundle> get_bundle(std::uint64_t id_hash) const;

private:
    std::shared_ptr<const impl::patch_repo_impl> impl_;
};

/// The process-wide repository, made by the first call (concurrent first calls wait for it) and
/// destroyed at module unload. Never call it while the module's static objects are being made.
const patch_repo& patch_repo_instance();

/// The bundle stored under `id_hash` (the panels' name for patch_repo::get_bundle).
std::shared_ptr<const PatchBundle> repo_get_by_hash(const patch_repo& repository, std::uint64_t id_hash);

} // namespace korvell
