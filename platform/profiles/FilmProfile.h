#pragma once

#include "core/Error.h"
#include "core/states/SpaceDescriptor.h"
#include "gpu/luts/CLut.h"
#include "gpu/runtime/Command.h"
#include "platform/profiles/MLutXmpFile.h"

#include <array>
#include <cstdint>
#include <memory>

namespace korvell {

/// The LUTs of a film-profile file on one command queue, made for one input colour space: up to
/// four slots filled in the file's order. Complete once load_luts has succeeded; never changed
/// afterwards.
class FilmProfile : public Command {
public:
    static constexpr std::int32_t slot_count = 4;

    /// `lut_kind` is the CLut::Type of the LUTs to make (the cache asks for lut_3d). Keeps its own
    /// reference to the queue (through Command).
    FilmProfile(const void* command_queue, std::int32_t lut_kind, const SpaceDescriptor& space,
                std::int32_t option, bool wait_until_completed);
    ~FilmProfile() override;

    /// Decodes and converts the file's LUTs in order into the slots; LUTs beyond the fourth are
    /// skipped. Stops at the first picture that does not decode and returns its error (earlier
    /// slots keep their LUTs). Throws what CLutTransform throws.
    Error load_luts(const platform::MLutXmpFile& file);

    /// The LUT of a slot; empty for an unfilled slot and for an index outside 0..3.
    const std::shared_ptr<CLut>& get_clut(std::int32_t index) const;
    std::int32_t get_lut_kind() const;
    const SpaceDescriptor& get_space() const;
    std::int32_t get_option() const;

private:
    SpaceDescriptor space_;
    std::int32_t option_;
    std::array<std::shared_ptr<CLut>, slot_count> cluts_;
    std::int32_t lut_kind_;
};

} // namespace korvell
