/*
 * Keeps, under one mutex, the option ids of a string choice that the host stores as a plain
 * choice, plus an optional waiting default and an optional waiting selection. Each method locks
 * for its whole body. ids returns a copy, so callers never hold the table itself.
 */
#include "ofx/support/StrChoiceOptions.h"

#include "ofx/support/ImageEffectHostDescription.h"

namespace OFX::Private {

namespace {

bool take_if(std::optional<std::string>& waiting, const std::string& id) {
    // Only an exact match clears the waiting id, so a second take of the same id returns false.
    if (!waiting || *waiting != id) return false;
    waiting.reset();
    return true;
}

} // namespace

bool strChoicesAsChoices() {
    const ImageEffectHostDescription* host = getImageEffectHostDescription();
    // With no host description yet, the answer is false.
    return host && !host->supportsStrChoice;
}

std::vector<std::string> StrChoiceOptions::ids() const {
    std::lock_guard lock(mutex_);
    return ids_;
}

int StrChoiceOptions::indexOf(const std::string& id) const {
    std::lock_guard lock(mutex_);
    // A duplicated id yields its first index.
    for (std::size_t i = 0; i < ids_.size(); ++i)
        if (ids_[i] == id) return static_cast<int>(i);
    return -1;
}

std::string StrChoiceOptions::idAt(int index) const {
    std::lock_guard lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= ids_.size()) return {};
    return ids_[static_cast<std::size_t>(index)];
}

void StrChoiceOptions::set(int index, const std::string& id) {
    // A negative index is ignored before the lock is taken.
    if (index < 0) return;
    std::lock_guard lock(mutex_);
    const auto at = static_cast<std::size_t>(index);
    // Growing fills the gap with empty ids. For example, set(3, "b") on an empty table gives four
    // entries, and idAt returns the first three as empty.
    if (ids_.size() <= at) ids_.resize(at + 1);
    ids_[at] = id;
}

void StrChoiceOptions::clear() {
    std::lock_guard lock(mutex_);
    ids_.clear();
}

void StrChoiceOptions::setPendingDefault(const std::string& id) {
    std::lock_guard lock(mutex_);
    pendingDefault_ = id;
}

std::optional<std::string> StrChoiceOptions::pendingDefault() const {
    std::lock_guard lock(mutex_);
    return pendingDefault_;
}

void StrChoiceOptions::setPendingSelection(const std::string& id) {
    std::lock_guard lock(mutex_);
    pendingSelection_ = id;
}

void StrChoiceOptions::dropPendingSelection() {
    std::lock_guard lock(mutex_);
    pendingSelection_.reset();
}

bool StrChoiceOptions::takePendingDefault(const std::string& id) {
    std::lock_guard lock(mutex_);
    return take_if(pendingDefault_, id);
}

bool StrChoiceOptions::takePendingSelection(const std::string& id) {
    std::lock_guard lock(mutex_);
    return take_if(pendingSelection_, id);
}

} // namespace OFX::Private
