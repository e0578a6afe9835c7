/*
 * Finds one network service through Avahi and reports its address, or the reason for giving up, a
 * single time. start() creates the client, the running client creates a browser, each matching
 * service gets a resolver, and the first resolved address goes to finish(). finish() only queues
 * the report; the queued work frees the Avahi objects and then calls the handler. The flag
 * reported lets one result through, while done silences callbacks and queued work once the browser
 * is closed. There is no time limit here, so the owner has to end a search that finds nothing.
 */
#include "service_browser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include "core/mobile/avahi_main_loop_poll.hpp"

namespace peakwell {

struct ServiceBrowser::State : std::enable_shared_from_this<State> {
    State(MainLoop& loop, std::string type, std::optional<std::string> name, Handler handler)
        : poll(loop), type(std::move(type)), name(std::move(name)), handler(std::move(handler)) {}

    // Frees the client while poll still exists, since members are destroyed only after this body
    // has run.
    ~State() { close(); }

    void close() {
        done = true;
        if (client != nullptr) {
            avahi_client_free(client);  // frees the browser and every resolver too
            client = nullptr;
            browser = nullptr;
        }
    }

    void start() {
        int error = 0;
        // Avahi may call clientChanged() before this returns, when the member client is still
        // null. That is why the callbacks use the client they are given, or ask the browser for
        // it, and do not read the member.
        AvahiClient* made = avahi_client_new(poll.api(), AvahiClientFlags(0), &State::clientChanged, this, &error);
        if (made == nullptr) {
            finish(std::string("cannot reach the Avahi daemon to look for hosts (") + avahi_strerror(error) + ")");
            return;
        }
        client = made;
    }

    static void clientChanged(AvahiClient* client, AvahiClientState clientState, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        if (self->done) return;
        if (clientState == AVAHI_CLIENT_FAILURE) {
            // This can happen during avahi_client_new() too, after which start() reports the null
            // result as well; finish() keeps the first message and drops the second.
            self->finish(std::string("lost the Avahi daemon while looking for hosts (") +
                         avahi_strerror(avahi_client_errno(client)) + ")");
        } else if (clientState == AVAHI_CLIENT_S_RUNNING && self->browser == nullptr) {
            // The client can enter the running state more than once, and the null check on browser
            // keeps a second browser from being created. No interface or protocol is fixed, so one
            // host may turn up several times, for example over both IPv4 and IPv6.
            self->browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, self->type.c_str(),
                                                      nullptr, AvahiLookupFlags(0), &State::browsed, self);
            if (self->browser == nullptr) {
                self->finish(std::string("cannot look for hosts (") + avahi_strerror(avahi_client_errno(client)) + ")");
            }
        }
    }

    static void browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                        AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<State*>(userdata);
        if (self->done) return;
        if (event == AVAHI_BROWSER_FAILURE) {
            self->finish(std::string("looking for hosts failed (") +
                         avahi_strerror(avahi_client_errno(avahi_service_browser_get_client(browser))) + ")");
            return;
        }
        // Removals and the notice that the cached entries are exhausted are ignored, so the search
        // stays open for a host that appears later.
        if (event != AVAHI_BROWSER_NEW) return;
        if (self->name && *self->name != name) return;
        // An address of the protocol the service was found over (the host
        // may also have others). Freed in its callback, or with the client.
        avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface, protocol, name, type, domain,
                                   protocol, AvahiLookupFlags(0), &State::resolved, self);
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char*, const char*, const char*,
                         const AvahiAddress* address, uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                         void* userdata) {
        auto* self = static_cast<State*>(userdata);
        // A service that fails to resolve is skipped without a report, and browsing continues.
        // Several resolvers may be under way at once; the first to get here with an address wins.
        if (!self->done && event == AVAHI_RESOLVER_FOUND && address != nullptr) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            self->finish(Found{name, text, port, static_cast<int>(interface)});
        }
        // The client still exists at this point because finish() postpones close() to a later
        // turn. Found has already copied the name, which belongs to Avahi.
        avahi_service_resolver_free(resolver);
    }

    void finish(std::variant<Found, std::string> result) {
        if (reported) return;
        reported = true;
        // Report on a later turn, outside Avahi's callbacks, so the handler
        // may destroy the browser.
        poll.loop().post([weak = weak_from_this(), result = std::move(result)] {
            auto self = weak.lock();
            // The ServiceBrowser may have been destroyed between the post and this turn; its
            // destructor sets done, so the handler is not called.
            if (!self || self->done) return;
            // Closing first means no Avahi object is left when the handler runs, and self keeps
            // the State alive even if the handler destroys the ServiceBrowser.
            self->close();
            auto handler = self->handler;
            if (handler) handler(result);
        });
    }

    AvahiMainLoopPoll poll;
    std::string type;
    std::optional<std::string> name;
    Handler handler;
    AvahiClient* client = nullptr;
    AvahiServiceBrowser* browser = nullptr;
    bool reported = false;
    bool done = false;
};

ServiceBrowser::ServiceBrowser(MainLoop& loop, std::string type, std::optional<std::string> name, Handler handler)
    : state_(std::make_shared<State>(loop, std::move(type), std::move(name), std::move(handler))) {}

ServiceBrowser::~ServiceBrowser() { state_->close(); }

void ServiceBrowser::start() { state_->start(); }

}  // namespace peakwell
