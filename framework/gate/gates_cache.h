#pragma once

#include "core/states/Overscan.h"
#include "framework/gate/OverscanBundleDefinition.h"
#include "framework/gate/OverscanSplit.h"
#include "gpu/textures/TextureDesc.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvell {

namespace impl {
struct gates_cache;
}

/// The pictures of the current film gate as textures ready for the overscan assembly: per frame
/// it picks a variant of the gate shape (kept while the gate is static) and of the perforation
/// strip (never the same twice in a row), decodes it, fits it to the frame, mirrors and defocuses
/// it as the overscan settings say, and cuts the gate into its four border pieces. Every result
/// is kept by variant, frame size and command queue (with its context and texture storage), so a
/// variant is decoded once per frame size; a new gate or changed settings drop everything.
///
/// Bounded: when the textures held exceed the byte budget, or the frames (queue and frame size)
/// exceed max_frames, the frames used longest ago are dropped whole, never the frame being served,
/// so the variants of a frame in use stay warm. Safe from any thread: picks and bookkeeping happen
/// under one lock, decoding and GPU work outside it.
class gates_cache {
public:
    /// 1 GiB. A static gate at UHD holds about 0.35 GB (gate scale 0) to 0.8 GB (scale 100), most
    /// of it the ten perforation strips. The frame in use is never dropped, so one that needs more
    /// (a moving gate's ten variants at UHD: 1.2 GB at scale 0, 2.7 GB at 100) stays warm while
    /// other frame sizes and queues make room.
    static constexpr std::uint64_t default_byte_budget = std::uint64_t{1} << 30;
    /// The most frames (queue and frame size) held. Results of frames too small for the pictures
    /// take no bytes, so the byte budget alone would not bound them.
    static constexpr std::size_t max_frames = 256;

    explicit gates_cache(std::uint64_t byte_budget = default_byte_budget);
    ~gates_cache();
    gates_cache(const gates_cache&) = delete;
    gates_cache& operator=(const gates_cache&) = delete;

    /// Makes `definition` the current gate; nothing happens for an empty pointer or a gate with the
    /// current gate's id. Another gate resets the cache.
    void set_gate(const std::shared_ptr<const OverscanBundleDefinition>& definition);
    /// Takes the overscan settings; a record that differs from the current one (by the record's
    /// own equality) resets the cache.
    void set_state(const states::Overscan& overscan);
    /// Frees every texture, forgets the gate variant in use and makes the variant pickers anew for
    /// the current gate and settings. A shape the gate lacks is logged and leaves the pickers.
    void reset();

    /// The gate pieces of the next variant for a frame of `target`'s width and height, built on
    /// `command_queue`; empty without a gate, for a shape the gate lacks, a picture that does not
    /// decode (logged; tried again on the next call) or a fitted picture too small to cut (kept
    /// as the frame size's result: the next call decodes nothing).
    /// `fit_to_height` fits the picture to the frame's height instead of its width and the scale.
    /// Throws texture::memory_exception and std::runtime_error from the GPU layer.
    std::shared_ptr<OverscanSplit> get_gate_split(const void* command_queue, const TextureDesc& target,
                                                  bool fit_to_height);
    /// The same for a frame's own gate and settings, taken first as set_gate and set_state take
    /// them, under the same lock as the pick, so that the pieces always belong to that gate and
    /// those settings, also while other threads change the cache.
    std::shared_ptr<OverscanSplit> get_gate_split(const void* command_queue,
                                                  const std::shared_ptr<const OverscanBundleDefinition>& definition,
                                                  const states::Overscan& overscan, const TextureDesc& target,
                                                  bool fit_to_height);

    /// A perforation strip of the next variant of the settings' perforation list (negative for
    /// perforation mode 0, positive otherwise), fitted to `target` and softened; empty as above.
    std::shared_ptr<PerfSplit> get_perforation_split(const void* command_queue, const TextureDesc& target,
                                                     bool fit_to_height);
    std::shared_ptr<PerfSplit> get_perforation_split(const void* command_queue,
                                                     const std::shared_ptr<const OverscanBundleDefinition>& definition,
                                                     const states::Overscan& overscan, const TextureDesc& target,
                                                     bool fit_to_height);

    /// Bytes of the textures the cache holds.
    std::uint64_t memory_size() const;
    /// Gate and perforation results held.
    std::size_t split_count() const;
    std::uint64_t byte_budget() const;
    /// Pictures decoded since the cache was made.
    std::uint64_t decoded_pictures() const;

private:
    std::shared_ptr<impl::gates_cache> impl_;
};

/// The process-wide cache, made by the first call (concurrent first calls wait for it) and
/// destroyed at module unload.
gates_cache& gates_cache_instance();

} // namespace korvell
