/*
 * Stateless helpers for the glow and fringe kernels. They size the reduced copy, split region
 * records, build the blur encoding, decide whether a cached working texture can be used again, and
 * dispatch a kernel's function between any two textures.
 */
#include "framework/look/WorkingTextures.h"

#include "gpu/textures/TextureCopy.h"
#include "gpu/textures/TextureHolder.h"

#include <algorithm>
#include <cmath>

namespace korvell {

float working_scale(float basic_size, std::uint64_t source_height) noexcept {
    // Example: basic size 1080 with height 2160 gives 0.5; with height 720 the quotient 1.5 is cut
    // to 1.
    const float k = basic_size / static_cast<float>(source_height);
    if (!(k > 0.0f) || !std::isfinite(k)) return 1.0f;
    return std::min(k, 1.0f);
}

TextureDesc working_desc(const TextureDesc& source, float k) noexcept {
    TextureDesc desc = source;
    const auto scaled = [k](std::uint64_t size) {
        // Example: width 1921 at k 0.5 gives 960.5, truncated to 960; a very small k still leaves
        // 1 pixel.
        return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(static_cast<float>(size) * k));
    };
    desc.width = scaled(source.width);
    desc.height = scaled(source.height);
    return desc;
}

RegionPairs region_pairs(const Kernel::Region& region) noexcept {
    RegionPairs pairs;
    pairs.s = {region[2], region[3]};
    pairs.i = {region[4], region[5]};
    pairs.o = {region[6], region[7]};
    // o = (1920, 1080) selects 1 (y), and o = (1080, 1920) selects 0 (x).
    pairs.c = pairs.o[1] > pairs.o[0] ? 0 : 1;
    return pairs;
}

ChannelsTransform log_linear_transform(const std::array<float, 4>& slope, const std::array<std::int32_t, 4>& enabled) {
    ChannelsTransform transform;
    transform.type = 0;
    transform.slope = {slope[0], slope[1], slope[2], slope[3]};
    transform.offset = {1.0f, 1.0f, 1.0f, 0.0f};
    transform.enabled = enabled;
    transform.direction = 0;
    transform.apply_on_input = true;
    transform.apply_on_output = true;
    return transform;
}

// Only width and height are compared, so a texture of another format or depth still counts as
// usable.
bool has_size(const std::shared_ptr<TextureHolder>& texture, const TextureDesc& desc) {
    return texture && texture->get_width() == desc.width && texture->get_height() == desc.height;
}

void run_into(Kernel& kernel, const std::shared_ptr<TextureHolder>& source,
              const std::shared_ptr<TextureHolder>& destination) {
    // The handles are compared, so the copy is made only when both name the same holder; the copy
    // stays alive until run_into returns, after the dispatch.
    const auto input = source == destination ? copy_texture(kernel.get_command_queue(), source, source->get_desc(),
                                                            kernel.get_wait_completed())
                                             : source;
    kernel.execute_sized_by_block([&](CommandEncoder& encoder) {
        encoder.set(input, 0);
        encoder.set(destination, 1);
        // The kernel's own setup runs after arguments 0 and 1 are bound and adds its arguments
        // after them.
        kernel.setup(encoder);
        return CommandEncoder::Size::From(destination);
    });
}

} // namespace korvell
