#pragma once

#include "ofx/api/OfxCore.h"
#include "tools/ofx-host/HostProfile.h"
#include "tools/ofx-host/OpenCLDevice.h"
#include "tools/ofx-host/PropertySet.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace korvell::ofx::host {

/// How this host differs from a complete one.
struct HostOptions {
    /// The generation of host it acts as; the default is everything this host has.
    HostProfile profile = HostProfile::openfx_1_5;
    /// Suites it does not offer: "OfxTimeLineSuite" (every version) or "OfxProgressSuite:2".
    std::set<std::string> missing_suites;
    /// Optional suite functions left null: "paramDeleteAllKeys", "paramSetValueAtTime", "message".
    std::set<std::string> missing_functions;
    /// A status forced on every plug-in call that names the property, on any object; these come
    /// on top of the properties the profile does not know.
    std::map<std::string, OfxStatus> property_faults;
    /// CPUs the multi-thread suite reports; 0: the machine's.
    unsigned int cpu_count = 0;
};

/// A message a plug-in sent through the message suite, already formatted.
struct HostMessage {
    std::string type;
    std::string id;
    std::string text;
};

/// A small OpenFX host: the host record, its suites and what plug-ins told it. One host exists
/// at a time in a process (the suites find it without a handle).
class Host {
public:
    explicit Host(HostOptions options = {});
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    static Host* current();

    OfxHost* ofx_host() { return &record_; }
    /// The host's own description; tests change it before the plug-in's Load.
    PropertySet& properties() { return *properties_; }
    const HostOptions& options() const { return options_; }

    void add_message(HostMessage message);
    std::vector<HostMessage> messages() const;
    void clear_messages();

    /// The host's OpenCL device, made on first use; null when the machine has none.
    OpenCLDevice* opencl();

    const void* fetch_suite(const char* name, int version) const;

private:
    HostOptions options_;
    std::map<std::string, OfxStatus> faults_; ///< the profile's unknown properties and the options' faults
    std::unique_ptr<PropertySet> properties_;
    OfxHost record_{};
    mutable std::mutex mutex_;
    std::vector<HostMessage> messages_;
    std::unique_ptr<OpenCLDevice> opencl_;
    bool opencl_tried_ = false;
};

} // namespace korvell::ofx::host
