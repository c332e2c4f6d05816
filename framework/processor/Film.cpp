/*
 * Composes the frame's film look as a base chain followed by a post chain inside this filter, and
 * keeps both in step with the State and the frame's source.
 */
#include "framework/processor/Film.h"

#include "framework/processor/Base.h"
#include "framework/processor/Post.h"

namespace korvell::processor {

Film::Film(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& aux_texture,
           bool wait_until_completed, const std::string& library_path)
    : Filter(command_queue, source, destination, wait_until_completed, library_path),
      base_(std::make_shared<Base>(command_queue, state, source, destination, wait_until_completed, library_path)),
      post_(std::make_shared<Post>(command_queue, state, source, source, destination, wait_until_completed,
                                   library_path)) {
    name_ = "Film Filter";
    // Both chains are added enabled and in place, base first, so the post chain reads what the
    // base chain wrote.
    add(std::static_pointer_cast<Filter>(base_), true, true);
    add(std::static_pointer_cast<Filter>(post_), true, true);
    // The aux texture is set before update so that Base::update can hand it to the masked kernels.
    base_->set_aux_texture(aux_texture);
    update(state);
}

Film::~Film() {
    post_.reset();
    base_.reset();
}

void Film::update(const State& state) {
    base_->update(state);
    post_->update(state);
}

void Film::set_source(const std::shared_ptr<TextureHolder>& texture) {
    Filter::set_source(texture);
    post_->set_blend_source(texture);
}

} // namespace korvell::processor
