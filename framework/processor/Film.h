#pragma once

#include "core/State.h"
#include "framework/processor/Filter.h"

#include <memory>
#include <string>

namespace korvell {

class TextureHolder;

namespace processor {

class Base;
class Post;

/// The whole film look of one frame ("Film Filter"): the base chain, then the post chain, both
/// run in place. The base writes the film processor's ping texture; the post chain reads it and
/// writes the destination directly when source and destination have equal descriptions (else
/// through the pong texture and one copy). The frame's source is also the post chain's blend
/// source. Built per frame and per State, run once and dropped: kernels keep state they took at
/// construction. Failures of building pass out of the constructor, failures of a run out of
/// `process`; nothing is caught here. No locks: one thread builds, runs and drops it.
class Film : public Filter {
public:
    /// Any texture may be empty (the render path sets source and destination afterwards).
    Film(const void* command_queue, const State& state, const std::shared_ptr<TextureHolder>& source,
         const std::shared_ptr<TextureHolder>& destination, const std::shared_ptr<TextureHolder>& aux_texture,
         bool wait_until_completed, const std::string& library_path);
    /// Releases the post chain, then the base chain.
    ~Film() override;

    /// Base::update, then Post::update; the set of kernels stays.
    void update(const State& state);
    /// Also makes the texture the post chain's blend source.
    void set_source(const std::shared_ptr<TextureHolder>& texture) override;

    const std::shared_ptr<Base>& base() const { return base_; }
    const std::shared_ptr<Post>& post() const { return post_; }

private:
    std::shared_ptr<Base> base_;
    std::shared_ptr<Post> post_;
};

} // namespace processor
} // namespace korvell
