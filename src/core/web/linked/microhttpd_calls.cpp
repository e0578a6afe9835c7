/*
 * Fills the table with the addresses of functions linked into the program. No lookup can fail
 * here, so the result always holds the table and never the error text.
 */
#include "core/web/microhttpd_calls.hpp"

namespace peakwell {

MicrohttpdLoad loadMicrohttpd(const std::string& /*fileName*/) {
    auto calls = std::make_shared<MicrohttpdCalls>();
    calls->startDaemon = &MHD_start_daemon;
    calls->stopDaemon = &MHD_stop_daemon;
    calls->run = &MHD_run;
    calls->getTimeout = &MHD_get_timeout;
    calls->getFdset = &MHD_get_fdset2;
    calls->getConnectionInfo = &MHD_get_connection_info;
    calls->lookupConnectionValue = &MHD_lookup_connection_value;
    calls->suspendConnection = &MHD_suspend_connection;
    calls->resumeConnection = &MHD_resume_connection;
    calls->createResponseFromBuffer = &MHD_create_response_from_buffer;
    calls->createResponseFromCallback = &MHD_create_response_from_callback;
    calls->addResponseHeader = &MHD_add_response_header;
    calls->queueResponse = &MHD_queue_response;
    calls->destroyResponse = &MHD_destroy_response;
    // The pointer becomes one to a const table, so holders share it but cannot change its slots.
    return std::shared_ptr<const MicrohttpdCalls>(std::move(calls));
}

bool microhttpdLoadedAtRunTime() { return false; }

}  // namespace peakwell
