/*
 * Runs kernel_glowReveresedEdges from the source into the destination, then blurs the destination
 * in place with Gaussian weights of radius_. It uses the default wait setting and an empty library
 * path, and takes its radius only at construction.
 */
#include "framework/look/FilmBloomInverseMask.h"

#include "gpu/filters/FastBlur.h"

#include <cstdint>
#include <stdexcept>

namespace korvell {

FilmBloomInverseMask::FilmBloomInverseMask(const void* command_queue, float radius,
                                           const std::shared_ptr<TextureHolder>& source,
                                           const std::shared_ptr<TextureHolder>& destination)
    : Kernel(command_queue, "kernel_glowReveresedEdges", source, destination, default_wait_until_completed, ""),
      radius_(radius) {}

FilmBloomInverseMask::~FilmBloomInverseMask() = default;

// Argument 2 is always the unsigned integer 1.
void FilmBloomInverseMask::setup(CommandEncoder& encoder) { encoder.set(std::uint32_t{1}, 2); }

void FilmBloomInverseMask::process() {
    const auto source = get_source();
    const auto destination = get_destination();
    // Checked before anything runs, since both the kernel pass and the blur need both textures.
    if (!source || !destination)
        throw std::runtime_error("FilmBloomInverseMask: process needs a source and a destination");
    Kernel::process();
    // The blur must follow the kernel pass: it softens the mask that pass has just written.
    FastBlur(get_command_queue(), destination, destination, radius_, FastBlur::gaussian_weights, get_wait_completed(),
             get_library_path())
        .process();
}

} // namespace korvell
