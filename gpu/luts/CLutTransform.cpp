/*
 * Converts any LUT into another layout or size. It builds an identity of the target layout and
 * size, allocates an output texture with the identity's description, and runs a conversion kernel
 * chosen from a 3 x 3 table, which looks the source up at each identity entry and writes the
 * result to the output. A Hald source is first rearranged by CLutHaldTo3DTransform. The identity
 * and the converted source are released when the constructor returns, leaving only the output
 * texture, size, type and kernel name.
 */
#include "gpu/luts/CLutTransform.h"

#include "gpu/luts/CLut1DIdentity.h"
#include "gpu/luts/CLut2DIdentity.h"
#include "gpu/luts/CLut3DIdentity.h"
#include "gpu/luts/CLutHaldTo3DTransform.h"
#include "gpu/luts/CLutTransformFunction.h"
#include "gpu/textures/TextureHolder.h"

#include <array>
#include <stdexcept>

namespace korvell {

namespace {

// Gives the row or column in the kernel table; a Hald LUT is allowed only as a source, where it
// counts as 3D, and a Hald target or a value outside the enum throws.
int layout_index(CLut::Type type, bool as_source) {
    switch (type) {
    case CLut::Type::lut_1d: return 0;
    case CLut::Type::lut_2d: return 1;
    case CLut::Type::lut_3d: return 2;
    case CLut::Type::lut_hald:
        if (as_source) return 2;
        break;
    }
    throw std::invalid_argument("CLutTransform: unsupported LUT kind " + std::to_string(static_cast<int>(type)) +
                                (as_source ? " of the source" : " of the target"));
}

// Called after any Hald conversion, so the default branch stands for lut_3d.
TextureDesc::Type texture_type_of(CLut::Type type) {
    switch (type) {
    case CLut::Type::lut_1d: return TextureDesc::Type::texture_1d;
    case CLut::Type::lut_2d: return TextureDesc::Type::texture_2d;
    default: return TextureDesc::Type::texture_3d;
    }
}

// Identities are made without waiting and with an empty library path; the default branch serves
// lut_3d, the only other target that kernel_name lets through.
std::shared_ptr<CLut> make_identity(const void* queue, CLut::Type type, std::size_t lut_size) {
    switch (type) {
    case CLut::Type::lut_1d: return std::make_shared<CLut1DIdentity>(queue, lut_size, false, std::string());
    case CLut::Type::lut_2d: return std::make_shared<CLut2DIdentity>(queue, lut_size, false, std::string());
    default: return std::make_shared<CLut3DIdentity>(queue, lut_size, false, std::string());
    }
}

} // namespace

const std::string& CLutTransform::kernel_name(CLut::Type source, CLut::Type target) {
    // Rows are source layouts and columns are targets, and the diagonal resamples within one
    // layout; a Hald source with a lut_2d target picks entry [2][1], kernel_convert3DLut_to_2DLut.
    static const std::array<std::array<std::string, 3>, 3> names = {{
        {"kernel_resample1DLut_to_1DLut", "kernel_convert1DLut_to_2DLut", "kernel_convert1DLut_to_3DLut"},
        {"kernel_convert2DLut_to_1DLut", "kernel_resample2DLut_to_2DLut", "kernel_convert2DLut_to_3DLut"},
        {"kernel_convert3DLut_to_1DLut", "kernel_convert3DLut_to_2DLut", "kernel_resample3DLut_to_3DLut"},
    }};
    return names[static_cast<std::size_t>(layout_index(source, true))][static_cast<std::size_t>(layout_index(target, false))];
}

CLutTransform::CLutTransform(const void* command_queue, const CLut& source, CLut::Type type, std::size_t lut_size,
                             const std::string& library_path)
    : lut_size_(lut_size ? lut_size : source.get_lut_size()), type_(type), kernel_name_(kernel_name(source.get_lut_type(), type)) {
    std::shared_ptr<CLut> converted_source;
    std::shared_ptr<TextureHolder> source_texture = source.get_texture();
    CLut::Type source_type = source.get_lut_type();
    // source_texture takes the converted texture, and converted_source keeps the converted LUT
    // alive until the constructor ends.
    if (source_type == Type::lut_hald) {
        converted_source = std::make_shared<CLutHaldTo3DTransform>(command_queue, source);
        source_texture = converted_source->get_texture();
        source_type = Type::lut_3d;
    }
    // The kernels take the source as an image of its layout's kind; another kind is undefined.
    if (!source_texture || source_texture->get_type() != texture_type_of(source_type))
        throw std::invalid_argument("CLutTransform: the source LUT's texture does not match its kind");
    // This catches a zero size when both the argument and the source's size are 0.
    if (lut_size_ == 0) throw std::invalid_argument("CLutTransform: LUT size 0");

    // The identity has the target layout and size, and its description gives the output the same
    // shape and format.
    const auto identity = make_identity(command_queue, type_, lut_size_);
    const auto& identity_texture = identity->get_texture();
    texture_ = TextureHolder::Make(command_queue, identity_texture->get_desc());
    // The temporary runs the conversion from source_texture, sampled at identity_texture, into
    // texture_; true makes the run awaited, so the identity and the converted source can be
    // dropped on return.
    CLutTransformFunction(command_queue, kernel_name_, source_texture, identity_texture, texture_, true, library_path);
}

const std::shared_ptr<TextureHolder>& CLutTransform::get_texture() const { return texture_; }

std::shared_ptr<TextureHolder>& CLutTransform::get_texture() { return texture_; }

std::uint64_t CLutTransform::get_lut_size() const { return lut_size_; }

// Returns the target type requested at construction.
CLut::Type CLutTransform::get_lut_type() const { return type_; }

const std::string& CLutTransform::get_kernel_name() const { return kernel_name_; }

} // namespace korvell
