#pragma once

#include "framework/assets/ImageList.h"

#include <cstddef>

namespace korvell {

/// The six image lists of a film gate, in this order.
enum class gate_list : std::size_t {
    neat_normal,
    neat_sharp,
    neat_rounded,
    /// One fully transparent picture.
    empty,
    /// Black holes.
    negative_perforation,
    /// White holes.
    positive_perforation,
};

/// List `which` of built-in gate `gate` (catalogue index 0 to 6). Each gate has its own list
/// objects, built while the module loads; gates that draw the same pictures hold equal copies.
/// Shape pictures have the gate's scan size; perforation strips its scan height.
const ImageList& gate_image_list(std::size_t gate, gate_list which);

} // namespace korvell
