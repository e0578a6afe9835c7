#include "core/web/microhttpd_calls.hpp"

#include <dlfcn.h>

namespace peakwell {
namespace {

// The table with the library that holds its functions: closed when the last
// holder lets go. RTLD_NODELETE keeps the code mapped even then, since the
// TLS libraries it brought may have registered handlers that outlive it.
struct LoadedMicrohttpd {
    MicrohttpdCalls calls;
    void* library = nullptr;

    LoadedMicrohttpd() = default;
    LoadedMicrohttpd(const LoadedMicrohttpd&) = delete;
    LoadedMicrohttpd& operator=(const LoadedMicrohttpd&) = delete;
    ~LoadedMicrohttpd() {
        if (library) dlclose(library);
    }
};

// One function by name into its slot; false when the library lacks it.
template <typename Function>
bool find(void* library, const char* name, Function& slot) {
    slot = reinterpret_cast<Function>(dlsym(library, name));  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
    return slot != nullptr;
}

std::string lastError() {
    const char* text = dlerror();
    return text ? text : "unknown error";
}

}  // namespace

MicrohttpdLoad loadMicrohttpd(const std::string& fileName) {
    const std::string file = fileName.empty() ? PEAKWELL_MICROHTTPD_LIBRARY : fileName;
    auto loaded = std::make_shared<LoadedMicrohttpd>();
    loaded->library = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!loaded->library) return "Cannot load the web server library: " + lastError();
    MicrohttpdCalls& calls = loaded->calls;
    void* const library = loaded->library;
    const bool complete = find(library, "MHD_start_daemon", calls.startDaemon) &&
                          find(library, "MHD_stop_daemon", calls.stopDaemon) && find(library, "MHD_run", calls.run) &&
                          find(library, "MHD_get_timeout", calls.getTimeout) &&
                          find(library, "MHD_get_fdset2", calls.getFdset) &&
                          find(library, "MHD_get_connection_info", calls.getConnectionInfo) &&
                          find(library, "MHD_lookup_connection_value", calls.lookupConnectionValue) &&
                          find(library, "MHD_suspend_connection", calls.suspendConnection) &&
                          find(library, "MHD_resume_connection", calls.resumeConnection) &&
                          find(library, "MHD_create_response_from_buffer", calls.createResponseFromBuffer) &&
                          find(library, "MHD_create_response_from_callback", calls.createResponseFromCallback) &&
                          find(library, "MHD_add_response_header", calls.addResponseHeader) &&
                          find(library, "MHD_queue_response", calls.queueResponse) &&
                          find(library, "MHD_destroy_response", calls.destroyResponse);
    if (!complete) return "Cannot use the web server library: " + lastError();
    // The table shares the owner's life, so holding it keeps the library loaded.
    return std::shared_ptr<const MicrohttpdCalls>(loaded, &loaded->calls);
}

bool microhttpdLoadedAtRunTime() { return true; }

}  // namespace peakwell
