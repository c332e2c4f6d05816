#pragma once

#include "core/states/SpaceDescriptor.h"
#include "platform/SpaceCatalogue.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvell::processor {

/// A catalogue of input colour spaces: a default descriptor and a list in insertion order with
/// unique ids. Lookups never fail: an index outside the list gives the default descriptor, an id
/// or name no entry has gives -1. Built complete, then only read, by one thread.
class StreamInput : public platform::SpaceCatalogue {
public:
    /// The default descriptor is Rec.709 ("rec_709_g22", not expandable, identity transforms);
    /// the list is empty.
    StreamInput() = default;
    ~StreamInput() override = default;

    /// The entry at `index`; the default descriptor for -1 or any index outside the list.
    virtual const SpaceDescriptor& get_descriptor(std::int64_t index) const;
    /// Index of the first entry with this id, or -1.
    virtual std::int64_t find_by_id(const std::string& id) const;
    /// Index of the first entry with this name, or -1.
    virtual std::int64_t find_by_name(const std::string& name) const;

    std::size_t size() const;
    const SpaceDescriptor& get_default() const;
    void set_default(const SpaceDescriptor& descriptor);
    /// Appends a copy unless an entry has the same id; whether it appended.
    bool add(const SpaceDescriptor& descriptor);

    // platform::SpaceCatalogue, for profile resolution.
    std::int32_t index_of(const std::string& id) const override;
    SpaceDescriptor descriptor_at(std::int32_t index) const override;

private:
    SpaceDescriptor default_;
    std::vector<SpaceDescriptor> list_;
};

} // namespace korvell::processor
