#pragma once

#include "core/states/PatchState.h"
#include "framework/assets/ImageList.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace korvell {

namespace states {

/// One picture of a damage type's texture set.
struct PatchImage {
    /// string_hash of the damage type's id.
    std::uint64_t id_hash = 0;
    /// The encoded PNG, copied from the texture set.
    std::vector<std::uint8_t> bytes;
    /// Size in pixels, as the PNG header states it.
    std::uint64_t width = 0;
    std::uint64_t height = 0;
};

} // namespace states

namespace impl {

struct PatchBundleImpl {
    states::PatchState state;
    std::vector<std::int32_t> modes;
    /// Pictures by size key (width x height), each class in an order shuffled once.
    std::map<std::uint64_t, std::vector<std::shared_ptr<const states::PatchImage>>> classes;
    /// The keys of `classes`, ascending.
    std::vector<std::uint64_t> size_keys;
    /// At most this many pictures per class.
    std::uint64_t capacity = 0;
};

} // namespace impl

/// One damage type: its settings and its pictures grouped into size classes by area. Immutable
/// once built, so any number of threads read it without a lock.
class PatchBundle {
public:
    /// The class capacity the repository builds with.
    static constexpr std::uint64_t default_capacity = 512;

    /// Measures every picture of `images` from its PNG header (nothing is decoded; a picture
    /// without a readable header is left out with "PatchControllerImpl error: %s") and groups
    /// them by area, at most `capacity` per class. When the largest class is smaller, the
    /// capacity drops to its size and the shorter classes are filled up with further copies of
    /// their own pictures. Each class is then shuffled once, from the system's random device.
    PatchBundle(const states::PatchState& state, const ImageList& images, const std::vector<std::int32_t>& modes,
                std::uint64_t capacity = default_capacity);

    const states::PatchState& get_state() const;
    std::vector<std::int32_t> get_modes() const;
    /// The size keys (width x height), ascending.
    std::vector<std::uint64_t> get_size_keys() const;
    /// The number of pictures of the class; 0 for a key the bundle does not hold.
    std::size_t get_image_count(std::uint64_t size_key) const;
    /// Picture `index` (modulo the class size) of the class; empty for a key the bundle does not
    /// hold.
    std::shared_ptr<const states::PatchImage> get_image(std::uint64_t size_key, std::uint64_t index) const;

private:
    std::shared_ptr<const impl::PatchBundleImpl> impl_;
};

} // namespace korvell
