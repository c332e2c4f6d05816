#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace OFX::Private {

/// True when the loaded host has no string-choice parameters (it does not report
/// "OfxParamHostPropSupportsStrChoice"): the layer then declares every string choice as a plain
/// choice with the same labels and keeps the option ids itself. False before any Load.
bool strChoicesAsChoices();

/// The option ids of a string choice that the host keeps as a plain choice: the host stores the
/// labels and the chosen index, this table the id of each index. Safe from several threads.
class StrChoiceOptions {
public:
    explicit StrChoiceOptions(std::vector<std::string> ids = {}) : ids_(std::move(ids)) {}
    StrChoiceOptions(const StrChoiceOptions&) = delete;
    StrChoiceOptions& operator=(const StrChoiceOptions&) = delete;

    std::vector<std::string> ids() const;
    /// The index of `id`, or -1 when it is not an option.
    int indexOf(const std::string& id) const;
    /// The id at `index`; empty when that index has none.
    std::string idAt(int index) const;
    /// Stores `id` at `index`, the place its label took in the host's list.
    void set(int index, const std::string& id);
    /// Forgets every id; waiting ids (below) stay.
    void clear();

    /// A default named before its option exists waits until the option is appended.
    void setPendingDefault(const std::string& id);
    std::optional<std::string> pendingDefault() const;
    /// The selection of the host when the options were reset: named again once re-appended.
    void setPendingSelection(const std::string& id);
    void dropPendingSelection();
    /// True, and no longer waiting, when `id` is the one waiting.
    bool takePendingDefault(const std::string& id);
    bool takePendingSelection(const std::string& id);

private:
    mutable std::mutex mutex_;
    std::vector<std::string> ids_;
    std::optional<std::string> pendingDefault_;
    std::optional<std::string> pendingSelection_;
};

} // namespace OFX::Private
