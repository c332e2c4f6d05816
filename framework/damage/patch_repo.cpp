/*
 * Builds an immutable map from the string_hash of each definition's id to a shared bundle, keeping
 * first-seen order in a separate id list. get_ids walks that list and filters by each bundle's
 * modes; get_bundle is a plain map lookup. The process-wide instance is a function-local static
 * built from the registry.
 */
#include "framework/damage/patch_repo.h"

#include "core/StringHash.h"

#include <algorithm>

namespace korvell {

patch_repo::patch_repo() : patch_repo(patch_bundle_definitions()) {}

patch_repo::patch_repo(std::span<const PatchBundleDefinition> definitions) {
    auto repo = std::make_shared<impl::patch_repo_impl>();
    for (const PatchBundleDefinition& definition : definitions) {
        const std::uint64_t hash = string_hash(definition.state.id);
        // A definition without images gets this one shared empty list.
        static const ImageList no_images;
        const ImageList& images = definition.images ? *definition.images : no_images;
        // Tested before the assignment, because operator[] would insert the key and hide a
        // duplicate.
        const bool known = repo->bundles.contains(hash);
        repo->bundles[hash] = std::make_shared<const PatchBundle>(definition.state, images, definition.modes);
        if (!known) repo->ids.push_back(hash);
    }
    impl_ = std::move(repo);
}

std::vector<std::uint64_t> patch_repo::get_ids(const std::vector<std::int32_t>& filter) const {
    if (filter.empty()) return impl_->ids;
    std::vector<std::uint64_t> ids;
    for (const std::uint64_t hash : impl_->ids) {
        const std::vector<std::int32_t> modes = impl_->bundles.at(hash)->get_modes();
        // Tested once per type, so a type matching several filter values is listed once.
        const bool tagged =
            std::ranges::any_of(filter, [&](std::int32_t mode) { return std::ranges::find(modes, mode) != modes.end(); });
        if (tagged) ids.push_back(hash);
    }
    return ids;
}

std::shared_ptr<const PatchBundle> patch_repo::get_bundle(std::uint64_t id_hash) const {
    const auto found = impl_->bundles.find(id_hash);
    return found == impl_->bundles.end() ? nullptr : found->second;
}

const patch_repo& patch_repo_instance() {
    static const patch_repo repository;
    return repository;
}

std::shared_ptr<const PatchBundle> repo_get_by_hash(const patch_repo& repository, std::uint64_t id_hash) {
    return repository.get_bundle(id_hash);
}

} // namespace korvell
