#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace korvell {

class TextureHolder;

namespace impl {
struct OverscanMaskImpl;
}

/// The gate mask's way from the overscan kernel, its one producer, to the kernels after it in a
/// chain (grain, colour head, film damage, halation, bloom). The producer stores each new mask
/// here and then calls the listeners in the order they were added; each listener hands the mask
/// to one consumer. The mixin never calls its listeners itself and never removes one.
///
/// The mask is 1 everywhere but under the perforation holes, where it falls to 0 (softly at their
/// edges): it keeps the effects out of the holes. Kernel functions apply a mask only when it is
/// wider and taller than 1 pixel: a consumer without one binds a 1 x 1 texture
/// (`overscan_mask_or_fallback`).
class OverscanMask {
public:
    using Listener = std::function<void()>;

    OverscanMask();
    virtual ~OverscanMask();

    virtual void set_overscan_mask(const std::shared_ptr<TextureHolder>& mask);
    /// Empty until a mask is set.
    virtual const std::shared_ptr<TextureHolder>& get_overscan_mask() const;
    virtual void add_overscan_listener(const Listener& listener);
    virtual std::vector<Listener>& get_overscan_listeners();

private:
    std::shared_ptr<impl::OverscanMaskImpl> impl_;
};

/// The mask a consumer binds: `mask` when it holds one, else a 1 x 1 texture with the source's
/// description (kept in `mask`, so a consumer makes it once per run). Throws
/// texture::memory_exception.
const std::shared_ptr<TextureHolder>& overscan_mask_or_fallback(std::shared_ptr<TextureHolder>& mask,
                                                                const std::shared_ptr<TextureHolder>& source);

} // namespace korvell
