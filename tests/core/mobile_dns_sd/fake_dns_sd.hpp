#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/mobile/dns_sd/dns_sd_functions.hpp"

// The API's references are opaque to its users; the fake service defines them.
struct _DNSServiceRef_t {
    std::string call;  // "register", "browse", "resolve" or "query"
    std::uint32_t interfaceIndex = 0;
    std::string name;  // instance name, or the host name asked for
    std::string type;
    std::string domain;
    bool domainGiven = false;
    std::uint16_t networkPort = 0;
    std::uint16_t recordType = 0;
    DNSServiceRegisterReply registerReply = nullptr;
    DNSServiceBrowseReply browseReply = nullptr;
    DNSServiceResolveReply resolveReply = nullptr;
    DNSServiceQueryRecordReply queryReply = nullptr;
    void* context = nullptr;
    bool accepted = false;  // the call succeeded and handed the reference out

    int sockets[2] = {-1, -1};  // [0] is the reference's socket; writing to [1] makes it readable
    std::deque<std::function<void(_DNSServiceRef_t*)>> replies;
    DNSServiceErrorType processError = kDNSServiceErr_NoError;
    int deallocations = 0;
};

namespace peakwell::testing {

// A DNS-SD service for tests: records every request, answers when the test
// says so (through the reference's socket and DNSServiceProcessResult, as
// the real one does), and fails what the test wants failed.
//
// The API's functions carry no pointer to a service, so the fake in use is
// the one most recently made (one per test).
class FakeDnsSd {
public:
    FakeDnsSd() { current() = this; }
    ~FakeDnsSd() {
        current() = nullptr;
        for (auto& ref : refs) {
            ::close(ref->sockets[0]);
            ::close(ref->sockets[1]);
        }
    }
    FakeDnsSd(const FakeDnsSd&) = delete;
    FakeDnsSd& operator=(const FakeDnsSd&) = delete;

    static DnsSdFunctions functions() {
        return DnsSdFunctions{&registerService, &browse,        &resolve,      &queryRecord,
                              &refSockFD,       &processResult, &refDeallocate};
    }

    // Errors the next calls that make a reference return, in order.
    std::deque<DNSServiceErrorType> callErrors;
    // Every reference made, kept (with its record) until the fake goes away.
    std::vector<std::unique_ptr<_DNSServiceRef_t>> refs;

    // Queues a reply for `ref`, delivered when the loop next processes it.
    void reply(_DNSServiceRef_t* ref, std::function<void(_DNSServiceRef_t*)> reply) {
        ref->replies.push_back(std::move(reply));
        const char byte = 1;
        (void)!::write(ref->sockets[1], &byte, 1);
    }
    // Makes the reference's processing fail, as when the service goes away.
    void breakConnection(_DNSServiceRef_t* ref, DNSServiceErrorType error) {
        ref->processError = error;
        const char byte = 1;
        (void)!::write(ref->sockets[1], &byte, 1);
    }

    std::vector<_DNSServiceRef_t*> made(const std::string& call) const {
        std::vector<_DNSServiceRef_t*> found;
        for (const auto& ref : refs) {
            if (ref->call == call) found.push_back(ref.get());
        }
        return found;
    }

private:
    static FakeDnsSd*& current() {
        static FakeDnsSd* fake = nullptr;
        return fake;
    }

    static DNSServiceErrorType make(DNSServiceRef* out, _DNSServiceRef_t record) {
        FakeDnsSd& fake = *current();
        auto ref = std::make_unique<_DNSServiceRef_t>(std::move(record));
        DNSServiceErrorType error = kDNSServiceErr_NoError;
        if (!fake.callErrors.empty()) {
            error = fake.callErrors.front();
            fake.callErrors.pop_front();
        }
        ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ref->sockets);
        ref->accepted = error == kDNSServiceErr_NoError;
        if (ref->accepted) *out = ref.get();
        fake.refs.push_back(std::move(ref));
        return error;
    }

    static DNSServiceErrorType DNSSD_API registerService(DNSServiceRef* out, DNSServiceFlags,
                                                         std::uint32_t interfaceIndex, const char* name,
                                                         const char* type, const char* domain, const char*,
                                                         std::uint16_t port, std::uint16_t, const void*,
                                                         DNSServiceRegisterReply callback, void* context) {
        _DNSServiceRef_t record;
        record.call = "register";
        record.registerReply = callback;
        record.interfaceIndex = interfaceIndex;
        record.name = name != nullptr ? name : "";
        record.type = type;
        record.domainGiven = domain != nullptr;
        record.networkPort = port;
        record.context = context;
        return make(out, std::move(record));
    }

    static DNSServiceErrorType DNSSD_API browse(DNSServiceRef* out, DNSServiceFlags, std::uint32_t interfaceIndex,
                                                const char* type, const char* domain, DNSServiceBrowseReply callback,
                                                void* context) {
        _DNSServiceRef_t record;
        record.call = "browse";
        record.browseReply = callback;
        record.interfaceIndex = interfaceIndex;
        record.type = type;
        record.domainGiven = domain != nullptr;
        record.context = context;
        return make(out, std::move(record));
    }

    static DNSServiceErrorType DNSSD_API resolve(DNSServiceRef* out, DNSServiceFlags, std::uint32_t interfaceIndex,
                                                 const char* name, const char* type, const char* domain,
                                                 DNSServiceResolveReply callback, void* context) {
        _DNSServiceRef_t record;
        record.call = "resolve";
        record.resolveReply = callback;
        record.interfaceIndex = interfaceIndex;
        record.name = name;
        record.type = type;
        record.domain = domain;
        record.context = context;
        return make(out, std::move(record));
    }

    static DNSServiceErrorType DNSSD_API queryRecord(DNSServiceRef* out, DNSServiceFlags, std::uint32_t interfaceIndex,
                                                     const char* name, std::uint16_t recordType, std::uint16_t,
                                                     DNSServiceQueryRecordReply callback, void* context) {
        _DNSServiceRef_t record;
        record.call = "query";
        record.queryReply = callback;
        record.interfaceIndex = interfaceIndex;
        record.name = name;
        record.recordType = recordType;
        record.context = context;
        return make(out, std::move(record));
    }

    static int DNSSD_API refSockFD(DNSServiceRef ref) { return ref->sockets[0]; }

    static DNSServiceErrorType DNSSD_API processResult(DNSServiceRef ref) {
        char byte = 0;
        (void)!::read(ref->sockets[0], &byte, 1);
        if (ref->processError != kDNSServiceErr_NoError) return ref->processError;
        if (!ref->replies.empty()) {
            auto reply = std::move(ref->replies.front());
            ref->replies.pop_front();
            reply(ref);
        }
        return kDNSServiceErr_NoError;
    }

    static void DNSSD_API refDeallocate(DNSServiceRef ref) { ++ref->deallocations; }
};

// The callbacks the fake keeps, called as the service would.
inline void replyRegistered(_DNSServiceRef_t* ref, DNSServiceErrorType error, const char* name) {
    ref->registerReply(ref, kDNSServiceFlagsAdd, error, name, "_peakwell._tcp.", "local.", ref->context);
}
inline void replyBrowsed(_DNSServiceRef_t* ref, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                         DNSServiceErrorType error, const char* name) {
    ref->browseReply(ref, flags, interfaceIndex, error, name, "_peakwell._tcp.", "local.", ref->context);
}
inline void replyResolved(_DNSServiceRef_t* ref, std::uint32_t interfaceIndex, const char* host,
                          std::uint16_t networkPort) {
    ref->resolveReply(ref, 0, interfaceIndex, kDNSServiceErr_NoError, "Peakwell._peakwell._tcp.local.", host,
                      networkPort, 0, nullptr, ref->context);
}
inline void replyAddress(_DNSServiceRef_t* ref, std::vector<unsigned char> address) {
    ref->queryReply(ref, kDNSServiceFlagsAdd, ref->interfaceIndex, kDNSServiceErr_NoError, ref->name.c_str(),
                    ref->recordType, kDNSServiceClass_IN, static_cast<std::uint16_t>(address.size()), address.data(),
                    120, ref->context);
}

}  // namespace peakwell::testing
