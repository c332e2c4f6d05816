#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace korvell {

class Filter;
class Kernel;
class TextureHolder;

namespace impl {

/// One step of a chain: exactly one of `kernel` and `filter` is set.
struct Item {
    std::shared_ptr<Kernel> kernel;
    std::shared_ptr<Filter> filter;
    bool enabled{true};
    /// How a sub-chain step is run; kernel steps ignore it.
    bool in_place{false};
};

struct FilterImlp {
    const void* command_queue{nullptr};
    std::shared_ptr<TextureHolder> source;
    std::shared_ptr<TextureHolder> destination;
    bool wait_until_completed{false};
    std::string library_path;
    std::vector<std::shared_ptr<Item>> items;
    /// Ping (0) and pong (1); set only during a run (or after a run cut short by an exception).
    std::array<std::shared_ptr<TextureHolder>, 2> textures;
};

} // namespace impl
} // namespace korvell
