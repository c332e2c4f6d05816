#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace korvell {

class Kernel;
class TextureHolder;

namespace impl {
struct FilterImlp;
}

/// Kernels and sub-chains run in order from a source texture to a destination texture. The steps
/// take turns writing two scratch textures (ping, pong), so a chain of any length needs only two,
/// and they last one run. Writing the destination straight from the last step is only safe when
/// no step is skipped and the destination looks like the source; otherwise a copy puts the
/// result there. In place, the scratch textures are skipped: from the second step on, each one
/// works on the destination itself. Images are the exception: a kernel may not read and write one
/// image, so there the steps alternate between the destination and one scratch texture, ending
/// on the destination (or copying there when the source is the destination).
///
/// Always held by a shared pointer (std::make_shared). Build it once (`add` in chain order), then
/// run it any number of times; steps may be switched on and off between runs. Not locked: one
/// thread at a time. Kernel and texture failures pass out of `process` as the GPU layer's
/// exceptions.
class Filter : public std::enable_shared_from_this<Filter> {
public:
    /// `command_queue`, `wait_until_completed` and `library_path` go to the textures and copy
    /// kernels the chain makes; the name is empty and there are no steps.
    Filter(const void* command_queue, const std::shared_ptr<TextureHolder>& source,
           const std::shared_ptr<TextureHolder>& destination, bool wait_until_completed,
           const std::string& library_path);
    virtual ~Filter();

    Filter(const Filter&) = delete;
    Filter& operator=(const Filter&) = delete;

    /// process(false).
    virtual Filter& process_default();
    /// set_source, set_destination, then process(in_place).
    virtual Filter& process_textures(const std::shared_ptr<TextureHolder>& source,
                                     const std::shared_ptr<TextureHolder>& destination, bool in_place);
    /// Runs the enabled steps in order, leaving out the kernels that would pass their input
    /// through unchanged (Kernel::passes_through) as if they were disabled. Without a source
    /// nothing runs; without steps the source is copied into the destination (nothing when they
    /// are one texture).
    virtual Filter& process(bool in_place);
    virtual const std::shared_ptr<TextureHolder>& get_source() const;
    virtual const std::shared_ptr<TextureHolder>& get_destination() const;
    virtual void set_source(const std::shared_ptr<TextureHolder>& texture);
    virtual void set_destination(const std::shared_ptr<TextureHolder>& texture);

    /// Appends a kernel step. `in_place` is ignored for kernels. Throws std::invalid_argument
    /// for an empty pointer.
    Filter& add(const std::shared_ptr<Kernel>& kernel, bool enabled = true, bool in_place = false);
    /// Appends a sub-chain step, run with `in_place`. Throws std::invalid_argument for an empty
    /// pointer.
    Filter& add(const std::shared_ptr<Filter>& filter, bool enabled = true, bool in_place = false);

    /// False, changing nothing, for an index outside the steps.
    bool set_enabled(int index, bool enabled);
    /// The step of this very kernel object; false when the chain does not hold it.
    bool set_enabled(const std::shared_ptr<Kernel>& kernel, bool enabled);
    /// Position of the first step holding this very kernel object, or -1.
    int index_of(const std::shared_ptr<Kernel>& kernel) const;
    /// Number of steps, enabled or not.
    std::size_t size() const;
    /// The enabled flag of the step at `index`; false for an index outside the steps.
    bool is_enabled(int index) const;

    /// The name, or "korvell::Filter" while it is empty; it labels the intermediate textures.
    std::string get_name() const;
    const void* get_command_queue() const;

protected:
    /// Set by the film-look chains ("Film Filter", "Base Filter", "Post Filter").
    std::string name_;

private:
    std::shared_ptr<impl::FilterImlp> impl_;
};

} // namespace korvell
