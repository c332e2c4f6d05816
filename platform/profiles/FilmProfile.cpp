/*
 * Builds the LUT slots of a film profile on its command queue: load_luts decodes the file's LUT
 * pictures in turn and converts each into the CLut type given at construction, picture i into slot
 * i, and get_clut hands the slots out behind a bounds check.
 */
#include "platform/profiles/FilmProfile.h"

#include "gpu/luts/CLutSquareInput.h"
#include "gpu/luts/CLutTransform.h"

#include <algorithm>

namespace korvell {

FilmProfile::FilmProfile(const void* command_queue, std::int32_t lut_kind, const SpaceDescriptor& space,
                         std::int32_t option, bool wait_until_completed)
    : Command(command_queue, wait_until_completed), space_(space), option_(option), lut_kind_(lut_kind) {}

FilmProfile::~FilmProfile() = default;

Error FilmProfile::load_luts(const platform::MLutXmpFile& file) {
    // Caps the work at the slot count: three pictures fill slots 0 to 2 and leave slot 3 empty,
    // while six pictures fill 0 to 3 and skip the last two.
    const std::size_t count = std::min<std::size_t>(file.luts.size(), slot_count);
    for (std::size_t i = 0; i < count; ++i) {
        CLutSquareInput input(get_command_queue());
        if (Error error = input.load(file.luts[i])) return error;
        // lut_kind_ is cast to CLut::Type as it was given, without a range check.
        cluts_[i] = std::make_shared<CLutTransform>(get_command_queue(), input, static_cast<CLut::Type>(lut_kind_), 0,
                                                    std::string{});
    }
    return {};
}

const std::shared_ptr<CLut>& FilmProfile::get_clut(std::int32_t index) const {
    // A static empty pointer lets an out-of-range index return a reference that outlives the call.
    static const std::shared_ptr<CLut> none;
    if (index < 0 || index >= slot_count) return none;
    return cluts_[static_cast<std::size_t>(index)];
}

std::int32_t FilmProfile::get_lut_kind() const { return lut_kind_; }

const SpaceDescriptor& FilmProfile::get_space() const { return space_; }

std::int32_t FilmProfile::get_option() const { return option_; }

} // namespace korvell
