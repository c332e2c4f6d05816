/*
 * Runs a separable convolution on each colour channel of a texture, using per-channel weights that
 * caller functions supply. update_weights uploads those weights into per-channel device buffers,
 * counts and plane scales, all kept in UnaryKernelImpl; it runs at construction, on each options
 * change and again at the start of every process. process splits the source into planes, then runs
 * a horizontal pass from each split plane into a scratch plane and a vertical pass back into the
 * split plane. Finally it merges the split planes into the destination through the inverted
 * transform.
 */
#include "gpu/runtime/UnaryKernel.h"

#include "gpu/channels/ChannelsDesc.h"
#include "gpu/textures/MemoryHolder.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/impl/UnaryKernelImpl.h"

#include <algorithm>
#include <array>

namespace korvell {

namespace impl {

UnaryKernelImpl::UnaryKernelImpl(UnaryKernel& owner, const UnaryKernel::Options& options,
                                 const ChannelsTransform& transform, const void* command_queue,
                                 bool wait_until_completed, const std::string& library_path)
    : kernel(owner), options(options), transform(transform), library_path(library_path),
      horizontal(command_queue, "kernel_convolve_horizontal", wait_until_completed, library_path),
      vertical(command_queue, "kernel_convolve_vertical", wait_until_completed, library_path) {
    // Both passes run sixteen values of a plane row per work item where the device takes buffers.
    horizontal.set_lane_wise(true);
    vertical.set_lane_wise(true);
}

} // namespace impl

namespace {

/// Runs a weights function for one side of a channel; false when the side keeps its values.
bool compute_side(const UnaryKernel::WeightsFunction& function, const UnaryKernel::Options& options, int channel,
                  const void* queue, std::shared_ptr<MemoryHolder>& buffer, int& count, float& scale) {
    // Returning false leaves buffer, count and scale untouched, so they keep whatever an earlier
    // call stored.
    if (!function || !options.user_data.has_value()) return false;
    std::vector<float> weights;
    const float s = function(channel, weights, options.user_data);
    // The count is stored before the identity test, so a channel whose function gives {1} reports
    // count 1 while its buffer is null.
    count = static_cast<int>(weights.size());
    // Amplitude is applied before the identity test: with amplitude 2 the weights {1} become {2},
    // which is not the identity, so that channel is convolved.
    for (float& w : weights) w *= options.amplitude;
    // A single weight 1 is the identity: the channel is left as it is rather than convolved.
    if (weights.empty() || (weights.size() == 1 && weights.front() == 1.0f)) {
        buffer.reset();
        scale = 1.0f;
        return true;
    }
    // Uploads weights.size() * 4 bytes from the vector. Flag 1 has the value of CL_MEM_READ_WRITE,
    // and a failed allocation throws out of update_weights.
    buffer = MemoryHolder::Make(queue, weights.data(), weights.size() * sizeof(float), 1);
    scale = s;
    return true;
}

} // namespace

// update_weights runs here so that is_active and the weight counts hold values before the first
// process.
UnaryKernel::UnaryKernel(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
                         const std::shared_ptr<TextureHolder>& destination, const Options& options,
                         const ChannelsTransform& transform, bool wait_until_completed,
                         const std::string& library_path)
    : PassKernel(command_queue, source, destination, wait_until_completed, library_path),
      impl_(std::make_shared<impl::UnaryKernelImpl>(*this, options, transform, command_queue, wait_until_completed,
                                                    library_path)) {
    update_weights();
}

UnaryKernel::~UnaryKernel() = default;

void UnaryKernel::set_source(const std::shared_ptr<TextureHolder>& source) { Kernel::set_source(source); }

void UnaryKernel::set_destination(const std::shared_ptr<TextureHolder>& destination) {
    Kernel::set_destination(destination);
}

void UnaryKernel::set_options(const Options& options) {
    impl_->options = options;
    update_weights();
}

UnaryKernel::Options& UnaryKernel::get_options() { return impl_->options; }

const UnaryKernel::Options& UnaryKernel::get_options() const { return impl_->options; }

void UnaryKernel::set_user_data(const std::optional<std::any>& user_data) {
    impl_->options.user_data = user_data;
    update_weights();
}

// at() throws std::out_of_range for a channel outside the container, rather than reading past it.
bool UnaryKernel::is_active(int channel) const { return impl_->active.at(static_cast<std::size_t>(channel)); }

int UnaryKernel::row_weight_count(int channel) const { return impl_->row_counts.at(static_cast<std::size_t>(channel)); }

int UnaryKernel::column_weight_count(int channel) const {
    return impl_->column_counts.at(static_cast<std::size_t>(channel));
}

void UnaryKernel::update_weights() {
    auto& state = *impl_;
    const void* queue = get_command_queue();
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<std::size_t>(i);
        // Only the row side decides whether a channel is active: it is active exactly when a row
        // buffer was made.
        if (compute_side(state.options.row_weights, state.options, i, queue, state.row_weights[c],
                         state.row_counts[c], state.scale[c].horizontal))
            state.active[c] = static_cast<bool>(state.row_weights[c]);
        // The column result is ignored, so column weights alone never make a channel active.
        compute_side(state.options.column_weights, state.options, i, queue, state.column_weights[c],
                     state.column_counts[c], state.scale[c].vertical);
    }
}

void UnaryKernel::process() {
    auto& state = *impl_;
    const auto source = get_source();
    const auto destination = get_destination();
    if (!source) return;
    const void* queue = get_command_queue();
    const bool wait = get_wait_completed();

    // The weights are recomputed and re-uploaded on every run, so changes held inside the user
    // data take effect without calling set_options.
    update_weights();
    // A channel is filtered only when its plane has texels: a large radius scales the plane of a
    // small image down to nothing, and the split and merge then skip that channel.
    ChannelsDesc planes_desc;
    planes_desc.width = source->get_width();
    planes_desc.height = source->get_height();
    planes_desc.scale = state.scale;
    // Value-initialised, so every channel starts out as not filtered.
    std::array<bool, 4> filtered{};
    for (std::size_t i = 0; i < 4; ++i)
        filtered[i] = state.active[i] && planes_desc.plane_width(i) > 0 && planes_desc.plane_height(i) > 0;
    // Channels that are not filtered still reach a separate destination, so a fresh texture never
    // shows undefined data; the merge then overwrites the filtered ones.
    if (destination && destination != source && !std::all_of(filtered.begin(), filtered.end(), std::identity{}))
        PassKernel(queue, source, destination, wait, state.library_path).process();
    // With nothing filtered, the destination holds only the copy above, or is left as it was when
    // it is the source itself.
    if (std::none_of(filtered.begin(), filtered.end(), std::identity{})) return;

    state.split = std::make_shared<ChannelsInput>(queue, source, state.transform, state.scale, state.active, wait,
                                                  state.library_path);
    state.split->process();
    const auto split_planes = state.split->get_channels();
    // A scratch holder with the split planes' description, used only as the target of the
    // horizontal pass.
    state.planes = ChannelsHolder::Make(queue, split_planes->get_desc(), state.active);

    for (std::size_t i = 0; i < 4; ++i) {
        const auto& p = split_planes->get_channel(i);
        const auto& t = state.planes->get_channel(i);
        if (!p || !t || !state.row_weights[i]) continue;
        const auto w = static_cast<std::int32_t>(state.planes->get_width(i));
        const auto h = static_cast<std::int32_t>(state.planes->get_height(i));
        const CommandEncoder::Size size{static_cast<std::uint64_t>(w), static_cast<std::uint64_t>(h), 1};
        // The lambda captures i, w, h and size by reference; this is sound only because it runs
        // within the same loop iteration. Slots 0 to 7 hold: input, output, width, height,
        // weights, weight count, edge mode and channel.
        const auto run = [&](Function& function, const std::shared_ptr<MemoryHolder>& from,
                             const std::shared_ptr<MemoryHolder>& to, const std::shared_ptr<MemoryHolder>& weights,
                             int count) {
            function.execute_sized_by_block([&](CommandEncoder& encoder) {
                encoder.set(from, 0);
                encoder.set(to, 1);
                encoder.set(w, 2);
                encoder.set(h, 3);
                encoder.set(weights, 4);
                encoder.set(static_cast<std::int32_t>(count), 5);
                encoder.set(static_cast<std::int32_t>(state.options.edge_mode), 6);
                encoder.set(static_cast<std::int32_t>(i), 7);
                return size;
            });
        };
        // Horizontal goes from p to t and vertical from t back to p, so the result ends in the
        // split plane that the merge reads.
        run(state.horizontal, p, t, state.row_weights[i], state.row_counts[i]);
        if (state.column_weights[i]) run(state.vertical, t, p, state.column_weights[i], state.column_counts[i]);
        // Without column weights the filtered rows are the result.
        else run(state.vertical, t, p, state.row_weights[i], 0);
    }
    // The scratch planes can be released here because the results now sit in split_planes.
    state.planes.reset();

    if (destination) {
        // The inverted transform undoes the encoding and scaling that the split applied.
        state.merge = std::make_shared<ChannelsOutput>(queue, destination, split_planes, state.transform.inverted(),
                                                       wait, state.library_path);
        state.merge->process();
    }
    // Split and merge objects are dropped after each run, so no planes are held between calls.
    state.split.reset();
    state.merge.reset();
}

} // namespace korvell
