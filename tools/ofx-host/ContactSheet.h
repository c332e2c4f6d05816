#pragma once

#include "core/Error.h"
#include "tools/ofx-host/Frame.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace korvell::ofx::host {

/// A picture of a rendered run: up to six frames evenly spread over it (the first and the last
/// among them), each source above its result, reduced to at most 256 pixels wide and labelled
/// with its time.
class ContactSheet {
public:
    static constexpr std::size_t columns = 6;
    static constexpr int thumbnail_width = 256;

    /// `times`: the run's frames in order.
    explicit ContactSheet(const std::vector<double>& times);

    /// The times the sheet shows, in order.
    const std::vector<double>& times() const { return shown_; }
    bool shows(double time) const;

    /// Keeps reduced copies of the source and the result of `time` if the sheet shows it.
    /// Thread-safe.
    void add(double time, const Frame& source, const Frame& result);

    /// Writes the sheet (as write_frame does); an error when a frame it shows was not added.
    Error write(const std::string& path) const;

private:
    std::vector<double> shown_;
    mutable std::mutex mutex_;
    std::map<double, std::pair<Frame, Frame>> cells_;
};

} // namespace korvell::ofx::host
