#include "framework/processor/Filter.h"

#include "framework/processor/impl/FilterImlp.h"
#include "gpu/runtime/Kernel.h"
#include "gpu/runtime/PassKernel.h"
#include "gpu/textures/TextureDesc.h"
#include "gpu/textures/TextureHolder.h"
#include "gpu/textures/TextureStorage.h"

#include <stdexcept>

namespace korvell {

namespace {

/// The intermediate textures are device images without a read or write restriction.
constexpr auto intermediate_flags = TextureDesc::MemFlags::device_only;

std::shared_ptr<TextureHolder> make_intermediate(const void* queue, TextureDesc& desc, const std::string& label) {
    desc.label = label;
    desc.mem_flags = intermediate_flags;
    return TextureHolder::Make(queue, desc, nullptr, false);
}

} // namespace

Filter::Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
               const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
               const std::string& library_path)
    : impl_(std::make_shared<impl::FilterImlp>(
          impl::FilterImlp{command_queue, source, destination, wait_until_completed, library_path, {}, {}})) {}

Filter::~Filter() = default;

Filter& Filter::process_default() { return process(false); }

Filter& Filter::process_textures(const std::shared_ptr<TextureHolder>& source,
                                 const std::shared_ptr<TextureHolder>& destination, bool in_place) {
    set_source(source);
    set_destination(destination);
    return process(in_place);
}

Filter& Filter::process(bool in_place) {
    auto& d = *impl_;
    const auto source = d.source;
    const auto destination = d.destination;
    if (!source) return *this;

    if (d.items.empty()) {
        if (source == destination || !destination) return *this;
        PassKernel(d.command_queue, source, destination, d.wait_until_completed, d.library_path).process();
        return *this;
    }

    // Without a destination (no caller runs a chain so) the steps work at the source's
    // description and nothing is copied at the end.
    std::shared_ptr<TextureHolder> input = source;
    TextureDesc desc = destination ? destination->get_desc() : source->get_desc();
    auto& textures = d.textures;
    // Where the result belongs: in place without a destination, the source itself.
    const auto target = destination ? destination : in_place ? source : nullptr;
    // A kernel run may read and write one buffer texture (each work item its own texel), but not
    // one image: on graphics cards its reads may come from a cache that its writes never reach.
    const bool images = texture_storage_of(*source) == TextureStorage::image;

    if (in_place && !images) {
        textures[0] = textures[1] = target;
    } else if (in_place) {
        // The steps alternate between the target and a scratch texture, so that the last step
        // writes the target; a first step that would read and write the target writes the
        // scratch texture, and a final copy then brings the result to the target.
        std::size_t enabled = 0;
        for (const auto& item : d.items) enabled += item->enabled ? 1 : 0;
        TextureDesc scratch_desc = desc;
        const auto scratch =
            enabled > 0 ? make_intermediate(d.command_queue, scratch_desc, "Filter[" + get_name() + "] ping texture")
                        : nullptr;
        const bool target_first = source != target && enabled % 2 == 1;
        textures[0] = target_first ? target : scratch;
        textures[1] = target_first ? scratch : target;
    } else {
        if (destination && source->get_length() < destination->get_length()) desc = source->get_desc();
        if (!textures[0] || !(textures[0]->get_desc() == desc))
            textures[0] = make_intermediate(d.command_queue, desc, "Filter[" + get_name() + "] ping texture");
    }

    const bool same_descriptions = destination && source->get_desc() == destination->get_desc();
    const std::size_t last = d.items.size() - 1;
    std::size_t ran = 0;
    for (const auto& item : d.items) {
        if (!item->enabled) continue;
        // A step that would give its input back unchanged is left out like a disabled one: the
        // next step reads that input itself (in place, the chain's source rather than a copy of
        // it in the destination).
        if (item->kernel && item->kernel->passes_through()) continue;
        std::shared_ptr<TextureHolder> output = textures[ran % 2];
        // Reached only when every step is enabled: the last one writes the destination itself,
        // unless it would then read and write one image.
        if (ran == last && same_descriptions && !(images && input == destination)) {
            output = destination;
        } else if (!in_place && (!output || !(output->get_desc() == desc))) {
            output = make_intermediate(d.command_queue, desc, "Filter[" + get_name() + "] pong texture");
            textures[ran % 2] = output;
        }
        if (item->kernel)
            item->kernel->process_textures(input, output);
        else
            item->filter->process_textures(input, output, item->in_place);
        input = output;
        ++ran;
    }

    // A result that already is in its place (in place, or written by the last step, or all steps
    // disabled on a source that is the destination) is not copied onto itself.
    if (target && input != target)
        PassKernel(d.command_queue, input, target, d.wait_until_completed, d.library_path).process();

    textures[0].reset();
    textures[1].reset();
    return *this;
}

const std::shared_ptr<TextureHolder>& Filter::get_source() const { return impl_->source; }

const std::shared_ptr<TextureHolder>& Filter::get_destination() const { return impl_->destination; }

void Filter::set_source(const std::shared_ptr<TextureHolder>& texture) { impl_->source = texture; }

void Filter::set_destination(const std::shared_ptr<TextureHolder>& texture) { impl_->destination = texture; }

Filter& Filter::add(const std::shared_ptr<Kernel>& kernel, bool enabled, bool in_place) {
    // An empty step would only fail later, in the middle of a frame.
    if (!kernel) throw std::invalid_argument("Filter::add: no kernel given");
    impl_->items.push_back(std::make_shared<impl::Item>(impl::Item{kernel, nullptr, enabled, in_place}));
    return *this;
}

Filter& Filter::add(const std::shared_ptr<Filter>& filter, bool enabled, bool in_place) {
    if (!filter) throw std::invalid_argument("Filter::add: no chain given");
    impl_->items.push_back(std::make_shared<impl::Item>(impl::Item{nullptr, filter, enabled, in_place}));
    return *this;
}

bool Filter::set_enabled(int index, bool enabled) {
    if (index < 0 || static_cast<std::size_t>(index) >= impl_->items.size()) return false;
    impl_->items[static_cast<std::size_t>(index)]->enabled = enabled;
    return true;
}

bool Filter::set_enabled(const std::shared_ptr<Kernel>& kernel, bool enabled) {
    return set_enabled(index_of(kernel), enabled);
}

int Filter::index_of(const std::shared_ptr<Kernel>& kernel) const {
    const auto& items = impl_->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i]->kernel && items[i]->kernel == kernel) return static_cast<int>(i);
    return -1;
}

std::size_t Filter::size() const { return impl_->items.size(); }

bool Filter::is_enabled(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= impl_->items.size()) return false;
    return impl_->items[static_cast<std::size_t>(index)]->enabled;
}

std::string Filter::get_name() const { return name_.empty() ? std::string("korvell::Filter") : name_; }

const void* Filter::get_command_queue() const { return impl_->command_queue; }

} // namespace korvell
