#pragma once

#include "core/states/Overscan.h"
#include "framework/gate/OverscanBundleDefinition.h"
#include "framework/gate/OverscanParams.h"
#include "gpu/textures/TextureDesc.h"

#include <memory>
#include <optional>

namespace korvell {

class TextureHolder;

/// Puts one frame's film gate together: asks the process-wide gate cache for the gate pieces and
/// the perforation strips of the frame's gate and settings, works out on which sides and how
/// strongly the perforations show, and composes the gate image and its mask on the frame's
/// command queue. Made for one frame, on the thread that renders it.
class OverscanAssembler {
public:
    /// The composed layers, both of the fitted gate picture's size.
    struct GateLayer {
        /// Gate and perforations; alpha is their coverage.
        std::shared_ptr<TextureHolder> image;
        /// 1 everywhere but under perforation holes (RGB = 1 - hole coverage, alpha 1).
        std::shared_ptr<TextureHolder> mask;
    };

    /// The frame's gate pieces as the gate cache keeps them, and the parameters that compose them.
    struct GatePieces {
        /// The fitted gate picture: the size the pieces compose to.
        TextureDesc desc;
        std::shared_ptr<TextureHolder> gate_left;
        std::shared_ptr<TextureHolder> gate_right;
        std::shared_ptr<TextureHolder> gate_top;
        std::shared_ptr<TextureHolder> gate_bottom;
        std::shared_ptr<TextureHolder> perforation_left;
        std::shared_ptr<TextureHolder> perforation_right;
        overscan_params_t params;
    };

    /// `source` is the frame the gate is made for: its size and command queue are used, not its
    /// pixels.
    OverscanAssembler(const std::shared_ptr<TextureHolder>& source,
                      const std::shared_ptr<const OverscanBundleDefinition>& definition,
                      const states::Overscan& overscan);
    /// The gate of a frame of `frame`'s size on the queue, for a frame no texture holds yet.
    OverscanAssembler(const void* command_queue, const TextureDesc& frame,
                      const std::shared_ptr<const OverscanBundleDefinition>& definition,
                      const states::Overscan& overscan);

    /// The layers; empty when the cache has no gate pieces or perforation strips for the frame.
    /// Throws texture::memory_exception and std::runtime_error from the GPU layer.
    std::shared_ptr<GateLayer> assemble();

    /// The pieces the layers are composed from, for a kernel that composes them where it reads
    /// them; empty when the cache has none for the frame. Each call draws the frame's variants
    /// from the cache, as assemble does.
    std::optional<GatePieces> pieces();

    /// The kernel's parameters for the gate `definition`, the settings and the fitted gate
    /// picture's width with its right perforation strip's width: the strips' sides (exchanged by
    /// `flip`), their opacity (0 with perforation mode 2, "OFF") and exposure.
    static overscan_params_t make_params(const OverscanBundleDefinition& definition,
                                         const states::Overscan& overscan, std::uint64_t gate_width,
                                         std::uint64_t right_strip_width);

private:
    const void* queue_ = nullptr;
    /// Empty without a frame.
    std::optional<TextureDesc> frame_;
    std::shared_ptr<const OverscanBundleDefinition> definition_;
    states::Overscan overscan_;
};

} // namespace korvell
