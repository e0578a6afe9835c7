#pragma once

#include <microhttpd.h>

#include <memory>
#include <string>
#include <variant>

namespace peakwell {

// The functions of libmicrohttpd the page server calls, as one table. Where
// the library is a shared one of the system (Linux), it is loaded only when
// the first page server starts: a program that never shares its meters maps
// neither it nor the TLS libraries it brings with it (about 2.4 MB resident).
// Where it is linked in (Windows, statically), the table holds the linked
// functions and loading cannot fail.
struct MicrohttpdCalls {
    decltype(&MHD_start_daemon) startDaemon = nullptr;
    decltype(&MHD_stop_daemon) stopDaemon = nullptr;
    decltype(&MHD_run) run = nullptr;
    decltype(&MHD_get_timeout) getTimeout = nullptr;
    decltype(&MHD_get_fdset2) getFdset = nullptr;
    decltype(&MHD_get_connection_info) getConnectionInfo = nullptr;
    decltype(&MHD_lookup_connection_value) lookupConnectionValue = nullptr;
    decltype(&MHD_suspend_connection) suspendConnection = nullptr;
    decltype(&MHD_resume_connection) resumeConnection = nullptr;
    decltype(&MHD_create_response_from_buffer) createResponseFromBuffer = nullptr;
    decltype(&MHD_create_response_from_callback) createResponseFromCallback = nullptr;
    decltype(&MHD_add_response_header) addResponseHeader = nullptr;
    decltype(&MHD_queue_response) queueResponse = nullptr;
    decltype(&MHD_destroy_response) destroyResponse = nullptr;
};

// The functions, or why they cannot be had. The table keeps the library
// loaded for as long as anyone holds it.
using MicrohttpdLoad = std::variant<std::shared_ptr<const MicrohttpdCalls>, std::string>;

// `fileName` names the shared library to load (empty: the system's); where
// the library is linked in it is not read.
MicrohttpdLoad loadMicrohttpd(const std::string& fileName);

// Whether loadMicrohttpd reads a file at all.
bool microhttpdLoadedAtRunTime();

}  // namespace peakwell
