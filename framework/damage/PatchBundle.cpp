#include "framework/damage/PatchBundle.h"

#include "core/DebugLog.h"
#include "core/StringHash.h"
#include "framework/assets/PngHeader.h"
#include "framework/damage/PatchRandom.h"

#include <algorithm>
#include <random>
#include <string>

namespace korvell {
namespace {

// TextureInput refuses larger pictures; a header beyond it could never become a texture.
constexpr std::uint32_t largest_side = 16384;

using image_class = std::vector<std::shared_ptr<const states::PatchImage>>;

/// One loading pass over the set: appends each picture to its class while the class is short.
void load_pass(impl::PatchBundleImpl& bundle, const std::vector<std::shared_ptr<const states::PatchImage>>& images) {
    if (bundle.capacity == 0) return;
    for (const auto& image : images) {
        image_class& members = bundle.classes[image->width * image->height];
        if (members.size() < bundle.capacity) members.push_back(image);
    }
}

} // namespace

PatchBundle::PatchBundle(const states::PatchState& state, const ImageList& images,
                         const std::vector<std::int32_t>& modes, std::uint64_t capacity) {
    auto bundle = std::make_shared<impl::PatchBundleImpl>();
    bundle->state = state;
    bundle->modes = modes;
    bundle->capacity = capacity;

    // Sizes come from the headers: the panels build the repository while the host describes the
    // plug-in, and 1,600 decodes would hold it up. A picture whose data is damaged behind a good
    // header fails later, when the patch cache decodes it, and is drawn as nothing.
    const std::uint64_t id_hash = string_hash(state.id);
    std::vector<std::shared_ptr<const states::PatchImage>> measured;
    measured.reserve(images.size());
    for (std::size_t i = 0; i < images.size(); ++i) {
        const std::vector<std::uint8_t>& bytes = images[i];
        const auto header = assets::read_png_header(bytes.data(), bytes.size());
        if (!header) {
            debug_log_error(true, "PatchControllerImpl error: %s",
                            ("picture " + std::to_string(i) + " of " + state.id + " has no readable PNG header").c_str());
            continue;
        }
        if (header->width == 0 || header->height == 0 || header->width > largest_side ||
            header->height > largest_side) {
            debug_log_error(true, "PatchControllerImpl error: %s",
                            ("picture " + std::to_string(i) + " of " + state.id + " has an unsupported size " +
                             std::to_string(header->width) + " x " + std::to_string(header->height))
                                .c_str());
            continue;
        }
        measured.push_back(std::make_shared<const states::PatchImage>(
            states::PatchImage{id_hash, bytes, header->width, header->height}));
    }

    load_pass(*bundle, measured);
    std::uint64_t largest = 0;
    for (const auto& [key, members] : bundle->classes) largest = std::max<std::uint64_t>(largest, members.size());
    if (largest < bundle->capacity) bundle->capacity = largest;
    // Every class has at least one picture, so each pass adds to every short class.
    const auto short_class = [&] {
        return std::ranges::any_of(bundle->classes,
                                   [&](const auto& entry) { return entry.second.size() < bundle->capacity; });
    };
    while (short_class()) load_pass(*bundle, measured);

    for (auto& [key, members] : bundle->classes) {
        std::mt19937 engine(impl::draw_order_seed());
        std::shuffle(members.begin(), members.end(), engine);
        bundle->size_keys.push_back(key);
    }
    impl_ = std::move(bundle);
}

const states::PatchState& PatchBundle::get_state() const { return impl_->state; }

std::vector<std::int32_t> PatchBundle::get_modes() const { return impl_->modes; }

std::vector<std::uint64_t> PatchBundle::get_size_keys() const { return impl_->size_keys; }

std::size_t PatchBundle::get_image_count(std::uint64_t size_key) const {
    const auto found = impl_->classes.find(size_key);
    return found == impl_->classes.end() ? 0 : found->second.size();
}

std::shared_ptr<const states::PatchImage> PatchBundle::get_image(std::uint64_t size_key, std::uint64_t index) const {
    const auto found = impl_->classes.find(size_key);
    if (found == impl_->classes.end() || found->second.empty()) return nullptr;
    return found->second[index % found->second.size()];
}

} // namespace korvell
