/*
 * Makes the one process-wide OpenFX host. The constructor registers it in an atomic pointer and
 * the destructor clears it, so fetch_suite_entry, installed as the host record's fetchSuite, can
 * find the host without a handle. Construction merges the profile's unknown properties and the
 * configured property faults into faults_, then hands that map to PropertySet for every property
 * set. Messages and the OpenCL device, made on first use, share one mutex.
 */
#include "tools/ofx-host/Host.h"

#include "tools/ofx-host/Schemas.h"
#include "tools/ofx-host/SuiteTables.h"

#include <atomic>
#include <stdexcept>

namespace korvell::ofx::host {

namespace {

std::atomic<Host*> g_current{nullptr};

const void* fetch_suite_entry(OfxPropertySetHandle, const char* name, int version) {
    Host* host = Host::current();
    return host && name ? host->fetch_suite(name, version) : nullptr;
}

} // namespace

Host::Host(HostOptions options) : options_(std::move(options)) {
    Host* expected = nullptr;
    // The exchange succeeds only while no host is registered, so a second live host throws instead
    // of taking over the pointer.
    if (!g_current.compare_exchange_strong(expected, this))
        throw std::logic_error("Only one OpenFX test host may exist at a time");
    for (const auto& name : unknown_properties(options_.profile)) faults_[name] = kOfxStatErrUnknown;
    // Assigned after the profile's names, so a configured fault overrides kOfxStatErrUnknown for
    // the same property.
    for (const auto& [name, status] : options_.property_faults) faults_[name] = status;
    properties_ = std::make_unique<PropertySet>("host", host_schema(options_.profile));
    record_.host = properties_->handle();
    record_.fetchSuite = &fetch_suite_entry;
    // PropertySet holds a pointer to this member map, and the destructor clears it before the map
    // is destroyed.
    PropertySet::set_faults(&faults_);
}

Host::~Host() {
    PropertySet::set_faults(nullptr);
    g_current = nullptr;
}

Host* Host::current() { return g_current.load(); }

void Host::add_message(HostMessage message) {
    std::lock_guard lock(mutex_);
    messages_.push_back(std::move(message));
}

std::vector<HostMessage> Host::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void Host::clear_messages() {
    std::lock_guard lock(mutex_);
    messages_.clear();
}

OpenCLDevice* Host::opencl() {
    std::lock_guard lock(mutex_);
    // The flag makes a failed Make final: later calls return null without trying again.
    if (!opencl_tried_) {
        opencl_tried_ = true;
        if (auto device = OpenCLDevice::Make()) opencl_ = std::move(*device);
    }
    return opencl_.get();
}

const void* Host::fetch_suite(const char* name, int version) const {
    // A bare suite name hides every version, while "name:version" hides that version only.
    if (options_.missing_suites.contains(name) ||
        options_.missing_suites.contains(std::string(name) + ":" + std::to_string(version)))
        return nullptr;
    return suite_table(name, version, options_);
}

} // namespace korvell::ofx::host
