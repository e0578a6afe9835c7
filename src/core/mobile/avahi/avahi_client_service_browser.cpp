/*
 * Finds one service of a given type, and optionally of a given name, and reports either its
 * address or an error text. A search moves from client to browser to resolver, each step started
 * by the Avahi callback of the one before. Every outcome goes through finish(), which keeps the
 * first result and posts it to the loop; the posted task closes the search and then calls the
 * handler. After close(), the done flag makes remaining callbacks and tasks do nothing.
 */
#include "core/mobile/avahi/avahi_client_service_browser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>

#include <memory>

#include "core/mobile/avahi/avahi_main_loop_poll.hpp"

namespace peakwell {
namespace {

using Found = ServiceBrowser::Found;
using Handler = std::function<void(const ServiceBrowser::Result&)>;

// One search: its own client connection, browser and resolvers. Avahi calls
// back with the raw pointer; the client is freed (which ends those calls)
// before the object goes away.
struct Search : std::enable_shared_from_this<Search> {
    Search(MainLoop& loop, std::string type, std::optional<std::string> name, Handler handler)
        : poll(loop), type(std::move(type)), name(std::move(name)), handler(std::move(handler)) {}

    // Runs before the members are destroyed, so the poll that the client was made with still
    // exists while the client is freed.
    ~Search() { close(); }

    // May be called repeatedly: by the posted result, by the caller's Cancellable and by the
    // destructor. The pointers are cleared so that the client is freed once.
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
        // With no flags set, a missing daemon makes this call fail instead of waiting for one.
        // clientChanged() can run inside the call, before `client` is assigned, which is why the
        // callbacks use the pointer Avahi passes them.
        AvahiClient* made = avahi_client_new(poll.api(), AvahiClientFlags(0), &Search::clientChanged, this, &error);
        if (made == nullptr) {
            finish(std::string("cannot reach the Avahi daemon to look for hosts (") + avahi_strerror(error) + ")");
            return;
        }
        client = made;
    }

    static void clientChanged(AvahiClient* client, AvahiClientState clientState, void* userdata) {
        auto* self = static_cast<Search*>(userdata);
        if (self->done) return;
        if (clientState == AVAHI_CLIENT_FAILURE) {
            self->finish(std::string("lost the Avahi daemon while looking for hosts (") +
                         avahi_strerror(avahi_client_errno(client)) + ")");
        } else if (clientState == AVAHI_CLIENT_S_RUNNING && self->browser == nullptr) {
            // The running state can be reported more than once; the null check above keeps the
            // search to a single browser.
            self->browser = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, self->type.c_str(),
                                                      nullptr, AvahiLookupFlags(0), &Search::browsed, self);
            if (self->browser == nullptr) {
                self->finish(std::string("cannot look for hosts (") + avahi_strerror(avahi_client_errno(client)) + ")");
            }
        }
    }

    static void browsed(AvahiServiceBrowser* browser, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type, const char* domain,
                        AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<Search*>(userdata);
        if (self->done) return;
        if (event == AVAHI_BROWSER_FAILURE) {
            self->finish(std::string("looking for hosts failed (") +
                         avahi_strerror(avahi_client_errno(avahi_service_browser_get_client(browser))) + ")");
            return;
        }
        // Removals and the end-of-list events are ignored, so a search without a match stays open
        // and silent until it is cancelled.
        if (event != AVAHI_BROWSER_NEW) return;
        // The match is exact: a search for "Desk" skips "Desk #2". Without a name, each new
        // service gets a resolver and the first to answer wins.
        if (self->name && *self->name != name) return;
        // An address of the protocol the service was found over (the host
        // may also have others). Freed in its callback, or with the client.
        avahi_service_resolver_new(avahi_service_browser_get_client(browser), interface, protocol, name, type, domain,
                                   protocol, AvahiLookupFlags(0), &Search::resolved, self);
    }

    static void resolved(AvahiServiceResolver* resolver, AvahiIfIndex interface, AvahiProtocol,
                         AvahiResolverEvent event, const char* name, const char*, const char*, const char*,
                         const AvahiAddress* address, uint16_t port, AvahiStringList*, AvahiLookupResultFlags,
                         void* userdata) {
        auto* self = static_cast<Search*>(userdata);
        // A failed lookup is not reported, since another resolver may still succeed.
        if (!self->done && event == AVAHI_RESOLVER_FOUND && address != nullptr) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            // The interface index goes along because a link-local IPv6 address is ambiguous
            // without it.
            self->finish(Found{name, text, port, static_cast<int>(interface)});
        }
        // Still valid after finish(), which only posts the result and leaves freeing the client to
        // a later turn.
        avahi_service_resolver_free(resolver);
    }

    void finish(std::variant<Found, std::string> result) {
        if (reported) return;
        reported = true;
        // Report on a later turn, outside Avahi's callbacks, so the handler
        // may destroy the browser.
        poll.loop().post([weak = weak_from_this(), result = std::move(result)] {
            auto self = weak.lock();
            if (!self || self->done) return;
            // Closed before the handler runs, so a later cancel finds nothing left to free. `self`
            // keeps the search alive during the call, even if the handler drops the Cancellable.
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

}  // namespace

Cancellable AvahiClientServiceBrowser::find(const std::string& type, const std::optional<std::string>& name,
                                            std::function<void(const Result&)> handler) {
    auto search = std::make_shared<Search>(loop_, type, name, std::move(handler));
    search->start();
    // This captured pointer keeps the search alive after find() returns; Avahi holds a raw pointer
    // and the posted task a weak one. An error in start() is posted as well, so it reaches the
    // handler on a later turn.
    return Cancellable([search] { search->close(); });
}

}  // namespace peakwell
