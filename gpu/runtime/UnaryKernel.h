#pragma once

#include "gpu/channels/ChannelsTransform.h"
#include "gpu/runtime/PassKernel.h"

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvell {

namespace impl {
struct UnaryKernelImpl;
}

/// A separable convolution of each colour channel on its own: the source is split into
/// single-channel planes (optionally smaller, optionally in a log or power encoding), each plane
/// is convolved horizontally then vertically with weights a caller's function gives per channel,
/// and the planes are merged into the destination. Channels without weights, or with the single
/// weight 1, are not filtered; when source and destination differ they are copied from the
/// source. Kernels: "kernel_convolve_horizontal", "kernel_convolve_vertical"
/// (gpu/kernels/blur_kernels.h).
class UnaryKernel : public PassKernel {
public:
    /// Fills the vector with the weights of a channel (empty: the channel is not filtered) and
    /// returns the channel's plane scale factor (1 for a full-size plane).
    using WeightsFunction = std::function<float(int channel, std::vector<float>& weights,
                                                const std::optional<std::any>& user_data)>;

    struct Options {
        WeightsFunction row_weights;
        WeightsFunction column_weights;
        /// Handed to both functions; no weights are computed while it is empty.
        std::optional<std::any> user_data;
        /// Every weight is multiplied by it before upload.
        float amplitude = 1.0f;
        /// KRVL_EdgeMode: 0 clamp, 1 border (zero outside), 2 mirror.
        int edge_mode = 0;
    };

    /// Throws std::runtime_error when a weight buffer cannot be made.
    UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                const std::shared_ptr<TextureHolder>& destination, const Options& options,
                const ChannelsTransform& transform, bool wait_until_completed, const std::string& library_path);
    ~UnaryKernel() override;

    /// Does nothing without a source.
    void process() override;
    void set_source(const std::shared_ptr<TextureHolder>& source) override;
    void set_destination(const std::shared_ptr<TextureHolder>& destination) override;

    /// Replaces the options and recomputes the weights.
    virtual void set_options(const Options& options);
    virtual Options& get_options();
    virtual const Options& get_options() const;
    /// Replaces the user data and recomputes the weights.
    virtual void set_user_data(const std::optional<std::any>& user_data);

    /// Per channel: whether it has row weights, and the weight counts (for inspection).
    bool is_active(int channel) const;
    int row_weight_count(int channel) const;
    int column_weight_count(int channel) const;

private:
    void update_weights();

    std::shared_ptr<impl::UnaryKernelImpl> impl_;
};

} // namespace korvell
