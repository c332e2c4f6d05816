#pragma once

#include "core/math/Vector.h"

#include <armadillo>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace korvell {

class MemoryHolder;
class TextureHolder;

/// Sets the arguments of one kernel run. Every `set` takes the argument index last; the bytes
/// described on each form are what the kernel receives. An encoder is only valid inside the
/// encode block it is handed to.
class CommandEncoder {
public:
    /// A grid size in texels.
    struct Size {
        std::uint64_t width = 0;
        std::uint64_t height = 0;
        std::uint64_t depth = 0;

        /// The texture's width, height and depth; all 0 for an empty pointer.
        static Size From(const std::shared_ptr<TextureHolder>& texture);
        bool operator==(const Size&) const = default;
    };

    /// Launch geometry: the global size padded to whole work groups, the work-group size, and
    /// the number of work groups in x times the number in y.
    struct ComputeSize {
        std::array<std::uint64_t, 3> grid{};
        std::array<std::uint64_t, 3> block{};
        std::uint64_t threads_in_grid = 0;

        /// The geometry for a kernel whose maximum work-group size is `work_group_size`: blocks
        /// of 16 x (c / 16) up to 256, (c / 16) x 16 up to 1024, (c / 32) x 32 beyond. A device
        /// below 16 gets blocks of c x 1.
        static ComputeSize For(std::uint64_t work_group_size, std::uint64_t width, std::uint64_t height,
                               std::uint64_t depth);
        /// The geometry CPU devices run: work groups of one row of up to 256 texels (never more
        /// than `work_group_size`, never wider than the grid), where square tiles are up to twice
        /// as slow. Only x is padded; y and z are the grid's own.
        static ComputeSize ForRows(std::uint64_t work_group_size, std::uint64_t width, std::uint64_t height,
                                   std::uint64_t depth);
        /// 3, unless grid and block z are both 1; then 2, unless grid and block y are both 1; then 1.
        unsigned work_dimension() const;
    };

    // Element types of the fixed-size forms.
    using bool4 = std::array<bool, 4>;
    using bool3 = std::array<bool, 3>;
    using bool2 = std::array<bool, 2>;
    using float4v = std::array<float, 4>;
    using float3v = std::array<float, 3>;
    using float2v = std::array<float, 2>;
    using int4v = std::array<std::int32_t, 4>;
    using int3v = std::array<std::int32_t, 3>;
    using int2v = std::array<std::int32_t, 2>;
    using float4x4 = arma::Mat<float>::fixed<4, 4>;
    using float3x3 = arma::Mat<float>::fixed<3, 3>;
    using float2x2 = arma::Mat<float>::fixed<2, 2>;

    virtual std::size_t get_work_group_size() const = 0;
    virtual ComputeSize get_compute_size(const std::shared_ptr<TextureHolder>& texture) const;
    virtual ComputeSize get_compute_size(const Size& size) const;
    virtual ComputeSize get_compute_size(std::uint64_t width, std::uint64_t height, std::uint64_t depth) const;

    /// 4, 4 and 2 signed 32-bit values, each 0 or 1 (the fourth of the 3-vector form is 0).
    virtual void set(const bool4& value, std::uint32_t index);
    virtual void set(const bool3& value, std::uint32_t index);
    virtual void set(const bool2& value, std::uint32_t index);
    /// The elements in order; the 3-element forms are padded with a zero element to 16 bytes.
    virtual void set(const float4v& value, std::uint32_t index);
    virtual void set(const float3v& value, std::uint32_t index);
    virtual void set(const float2v& value, std::uint32_t index);
    virtual void set(const int4v& value, std::uint32_t index);
    virtual void set(const int3v& value, std::uint32_t index);
    virtual void set(const int2v& value, std::uint32_t index);
    /// Column by column (64, 36 and 16 bytes).
    virtual void set(const float4x4& value, std::uint32_t index);
    virtual void set(const float3x3& value, std::uint32_t index);
    virtual void set(const float2x2& value, std::uint32_t index);
    /// x, y, z, w; x, y, z, 0; x, y.
    virtual void set(const math::float4& value, std::uint32_t index);
    virtual void set(const math::float3& value, std::uint32_t index);
    virtual void set(const math::float2& value, std::uint32_t index);
    virtual void set(float value, std::uint32_t index);
    virtual void set(std::int32_t value, std::uint32_t index);
    virtual void set(std::int16_t value, std::uint32_t index);
    virtual void set(std::int8_t value, std::uint32_t index);
    /// The form kernels use for their integer arguments.
    virtual void set(std::uint32_t value, std::uint32_t index);
    virtual void set(std::uint16_t value, std::uint32_t index);
    virtual void set(std::uint8_t value, std::uint32_t index);
    virtual void set(char value, std::uint32_t index);
    /// A signed 32-bit 0 or 1.
    virtual void set(bool value, std::uint32_t index);
    /// `length` raw bytes (records whose layout the kernel source declares). Every fixed-size
    /// form above goes through this one.
    virtual void set(const void* bytes, std::size_t length, std::uint32_t index) = 0;
    /// The buffer's OpenCL memory object.
    virtual void set(const std::shared_ptr<MemoryHolder>& buffer, std::uint32_t index) = 0;
    /// The texture's OpenCL image.
    virtual void set(const std::shared_ptr<TextureHolder>& texture, std::uint32_t index) = 0;

    virtual ~CommandEncoder();
};

} // namespace korvell
