#pragma once

#include "core/Error.h"
#include "core/states/SpaceDescriptor.h"
#include "gpu/luts/CLut.h"
#include "gpu/runtime/Command.h"
#include "platform/profiles/CLutXmpFile.h"

#include <cstdint>
#include <memory>

namespace korvell {

/// The 3D LUT of a camera-profile file on one command queue, made for one input colour space.
/// Complete once load_lut has succeeded; never changed afterwards, so kernels on its queue may
/// share it.
class CameraProfile : public Command {
public:
    /// Keeps its own reference to the queue (through Command). `option` is passed through for the
    /// camera kernel; callers pass 2.
    CameraProfile(const void* command_queue, const SpaceDescriptor& space, std::int32_t option,
                  bool wait_until_completed);
    ~CameraProfile() override;

    /// Decodes the file's square LUT picture and converts it into a 3D LUT of the same size.
    /// Returns the decoder's error (the LUT stays as it was). Throws what CLutTransform throws.
    Error load_lut(const platform::CLutXmpFile& file);

    /// Empty until load_lut has succeeded.
    const std::shared_ptr<CLut>& get_clut() const;
    const SpaceDescriptor& get_space() const;
    std::int32_t get_option() const;

private:
    SpaceDescriptor space_;
    std::int32_t option_;
    std::shared_ptr<CLut> clut_;
};

} // namespace korvell
