/*
 * Runs a chain of DNS-SD requests for a search: browsing yields instances, a wanted instance gets
 * a Lookup that resolves it to a host and port, and a query for that host's A record then gives
 * the address. Lookups run side by side, and the first address wins. Success and failure both go
 * through finish(), which accepts one result and posts it to the loop; the posted step closes the
 * search before it calls the handler.
 */
#include "core/mobile/dns_sd/dns_sd_service_browser.hpp"

#include <memory>
#include <string>
#include <vector>

#include "core/mobile/dns_sd/dns_sd_error_text.hpp"
#include "core/mobile/dns_sd/dns_sd_operation.hpp"

namespace peakwell {
namespace {

using Found = ServiceBrowser::Found;

class Search;

// One instance found: resolving it, then asking for its host's address.
struct Lookup {
    Lookup(Search& search, MainLoop& loop, const DnsSdFunctions& functions, std::string name, std::uint32_t index)
        : search(search),
          name(std::move(name)),
          interfaceIndex(index),
          resolve(loop, functions),
          query(loop, functions) {}

    Search& search;
    std::string name;
    std::uint32_t interfaceIndex;
    // In host byte order; set by resolved() and kept here because the address answer carries no
    // port.
    std::uint16_t port = 0;
    DnsSdOperation resolve;
    DnsSdOperation query;
};

// One search. The API calls back with raw pointers, only from inside the
// loop's processing of a reference the search owns, so never after close().
// The result reaches the handler on a later turn of the loop.
class Search : public std::enable_shared_from_this<Search> {
public:
    Search(MainLoop& loop, const DnsSdFunctions& functions, std::optional<std::string> name,
           std::function<void(const ServiceBrowser::Result&)> handler)
        : loop_(loop),
          functions_(functions),
          name_(std::move(name)),
          browse_(loop, functions),
          handler_(std::move(handler)) {}

    void begin(const std::string& type) {
        DNSServiceRef ref = nullptr;
        const DNSServiceErrorType error = functions_.browse(&ref, 0, 0, type.c_str(), nullptr, &Search::browsed, this);
        if (error != kDNSServiceErr_NoError) {
            finish("cannot reach the DNS-SD service to look for hosts (" + dnsSdErrorText(error) + ")");
            return;
        }
        browse_.start(ref, [this](DNSServiceErrorType lost) { finishLost(lost); });
    }

    // Sets `done_` first, so a result already posted is dropped when its turn comes. Clearing the
    // lookups ends their requests through the destructors of their operations.
    void close() {
        done_ = true;
        browse_.stop();
        lookups_.clear();
    }

private:
    static void DNSSD_API browsed(DNSServiceRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
                                  DNSServiceErrorType error, const char* name, const char* type, const char* domain,
                                  void* context) {
        auto* self = static_cast<Search*>(context);
        if (self->done_ || self->reported_) return;
        if (error != kDNSServiceErr_NoError) {
            self->finish("looking for hosts failed (" + dnsSdErrorText(error) + ")");
            return;
        }
        if ((flags & kDNSServiceFlagsAdd) == 0 || name == nullptr) return;
        // Without a wanted name, every added instance is looked up and they compete for the first
        // address.
        if (self->name_ && *self->name_ != name) return;
        self->lookUp(name, type, domain, interfaceIndex);
    }

    void lookUp(const char* name, const char* type, const char* domain, std::uint32_t interfaceIndex) {
        auto lookup = std::make_unique<Lookup>(*this, loop_, functions_, name, interfaceIndex);
        DNSServiceRef ref = nullptr;
        // The API keeps the raw Lookup pointer as context. It stays valid when `lookups_` grows,
        // because the vector moves the unique_ptr and not the Lookup itself.
        if (functions_.resolve(&ref, 0, interfaceIndex, name, type, domain, &Search::resolved, lookup.get()) !=
            kDNSServiceErr_NoError) {
            return;  // another instance, or the deadline of whoever looks, decides
        }
        lookup->resolve.start(ref, [this](DNSServiceErrorType lost) { finishLost(lost); });
        lookups_.push_back(std::move(lookup));
    }

    static void DNSSD_API resolved(DNSServiceRef, DNSServiceFlags, std::uint32_t interfaceIndex,
                                   DNSServiceErrorType error, const char*, const char* host, std::uint16_t port,
                                   std::uint16_t, const unsigned char*, void* context) {
        auto* lookup = static_cast<Lookup*>(context);
        Search& self = lookup->search;
        if (self.done_ || self.reported_ || error != kDNSServiceErr_NoError || host == nullptr) return;
        if (lookup->query.running()) return;  // already asking for the address
        // Port 8080 arrives as the bytes 0x1F 0x90 and is read back as 0x1F * 256 + 0x90 = 8080.
        lookup->port = hostOrderPort(port);
        // Index 0 names no particular interface, so the one the browse reported is kept; the index
        // is used for the query and handed out in the result.
        if (interfaceIndex != 0) lookup->interfaceIndex = interfaceIndex;
        DNSServiceRef ref = nullptr;
        // If this fails, `query` is still not running, so a later resolve answer for the same
        // instance tries again.
        if (self.functions_.queryRecord(&ref, 0, lookup->interfaceIndex, host, kDNSServiceType_A, kDNSServiceClass_IN,
                                        &Search::addressed, lookup) != kDNSServiceErr_NoError) {
            return;
        }
        lookup->query.start(ref, [&self](DNSServiceErrorType lost) { self.finishLost(lost); });
    }

    static void DNSSD_API addressed(DNSServiceRef, DNSServiceFlags flags, std::uint32_t, DNSServiceErrorType error,
                                    const char*, std::uint16_t type, std::uint16_t, std::uint16_t length,
                                    const void* data, std::uint32_t, void* context) {
        auto* lookup = static_cast<Lookup*>(context);
        Search& self = lookup->search;
        if (self.done_ || self.reported_ || error != kDNSServiceErr_NoError) return;
        if ((flags & kDNSServiceFlagsAdd) == 0 || type != kDNSServiceType_A || length != 4 || data == nullptr) return;
        const auto* bytes = static_cast<const unsigned char*>(data);
        std::string address;
        for (int i = 0; i < 4; ++i) address += (i > 0 ? "." : "") + std::to_string(bytes[i]);
        self.finish(Found{lookup->name, address, lookup->port, static_cast<int>(lookup->interfaceIndex)});
    }

    void finishLost(DNSServiceErrorType error) {
        finish("lost the DNS-SD service while looking for hosts (" + dnsSdErrorText(error) + ")");
    }

    // The first call wins. From then on `reported_` makes the callbacks ignore further answers,
    // although the requests stay open until the posted step closes them.
    void finish(ServiceBrowser::Result result) {
        if (reported_) return;
        reported_ = true;
        // Report on a later turn, outside the API's callbacks, so the handler
        // may stop the search.
        loop_.post([weak = weak_from_this(), result = std::move(result)] {
            // Holding `self` keeps the search alive while the handler runs, even if the handler
            // lets go of it.
            auto self = weak.lock();
            if (!self || self->done_) return;
            self->close();
            auto handler = self->handler_;
            if (handler) handler(result);
        });
    }

    MainLoop& loop_;
    DnsSdFunctions functions_;
    std::optional<std::string> name_;
    DnsSdOperation browse_;
    std::vector<std::unique_ptr<Lookup>> lookups_;
    std::function<void(const ServiceBrowser::Result&)> handler_;
    bool reported_ = false;
    bool done_ = false;
};

}  // namespace

Cancellable DnsSdServiceBrowser::find(const std::string& type, const std::optional<std::string>& name,
                                      std::function<void(const Result&)> handler) {
    // finish() uses weak_from_this(), so a shared_ptr must own the search before begin() runs.
    auto search = std::make_shared<Search>(loop_, functions_, name, std::move(handler));
    search->begin(type);
    // The token is what keeps the search alive, since posted results hold it weakly. It is
    // returned even when begin() failed; the handler then gets the error on a later turn.
    return Cancellable([search] { search->close(); });
}

}  // namespace peakwell
