#include "core/mobile/avahi/avahi_service_advertiser.hpp"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

#include <memory>
#include <string>
#include <utility>

#include "core/mobile/avahi/avahi_main_loop_poll.hpp"

namespace peakwell {
namespace {

constexpr const char* daemonMissing = "avahi-daemon is not running";

// Without a system bus the client cannot wait for the daemon and says "Daemon
// not running"; said the way the user knows it.
std::string failureText(int error) {
    if (error == AVAHI_ERR_NO_DAEMON) return daemonMissing;
    return std::string("DNS-SD registration failed (") + avahi_strerror(error) + ")";
}

// One advertisement: its own client connection and entry group. Avahi calls
// back with the raw pointer; the client is freed (which ends those calls)
// before the object goes away. Events reach the handler on a later turn of
// the loop, so the handler may withdraw the advertisement freely.
class Registration : public std::enable_shared_from_this<Registration> {
public:
    Registration(MainLoop& loop, ServiceAdvertiser::Service service,
                 std::function<void(const ServiceAdvertiser::Event&)> handler)
        : poll_(loop), service_(std::move(service)), name_(service_.name), handler_(std::move(handler)) {}

    ~Registration() { close(); }

    void begin() {
        int error = 0;
        // Without the daemon the client waits for it to appear, and the
        // advertisement is made once it does.
        AvahiClient* client =
            avahi_client_new(poll_.api(), AVAHI_CLIENT_NO_FAIL, &Registration::clientChanged, this, &error);
        if (client == nullptr) {
            fail(failureText(error));
            return;
        }
        // The callback may already have run (and even failed) inside avahi_client_new.
        client_ = client;
    }

    void close() {
        closed_ = true;
        if (client_ != nullptr) {
            avahi_client_free(client_);  // frees the entry group too
            client_ = nullptr;
            group_ = nullptr;
        }
    }

private:
    using Event = ServiceAdvertiser::Event;

    static void clientChanged(AvahiClient* client, AvahiClientState state, void* userdata) {
        auto* self = static_cast<Registration*>(userdata);
        if (self->closed_) return;
        switch (state) {
            case AVAHI_CLIENT_S_RUNNING: self->publish(client); break;
            case AVAHI_CLIENT_S_COLLISION:
            case AVAHI_CLIENT_S_REGISTERING:
                // The host name is being (re)negotiated; publish again once running.
                if (self->group_ != nullptr) avahi_entry_group_reset(self->group_);
                break;
            case AVAHI_CLIENT_FAILURE:
                if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                    // The daemon went away: wait for the next one with a new client.
                    self->wait(daemonMissing);
                    self->reconnectSoon();
                } else {
                    self->fail(failureText(avahi_client_errno(client)));
                }
                break;
            case AVAHI_CLIENT_CONNECTING: self->wait(daemonMissing); break;
        }
    }

    static void groupChanged(AvahiEntryGroup* group, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<Registration*>(userdata);
        if (self->closed_) return;
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                self->waitingFor_.clear();
                self->deliver(Event{Event::Kind::registered, self->name_, {}});
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                self->rename();
                self->publish(avahi_entry_group_get_client(group));
                break;
            case AVAHI_ENTRY_GROUP_FAILURE:
                self->fail(failureText(avahi_client_errno(avahi_entry_group_get_client(group))));
                break;
            case AVAHI_ENTRY_GROUP_UNCOMMITED:
            case AVAHI_ENTRY_GROUP_REGISTERING: break;
        }
    }

    void rename() {
        char* alternative = avahi_alternative_service_name(name_.c_str());
        if (alternative != nullptr) {
            name_ = alternative;
            avahi_free(alternative);
        }
    }

    void publish(AvahiClient* client) {
        if (group_ == nullptr) {
            group_ = avahi_entry_group_new(client, &Registration::groupChanged, this);
            if (group_ == nullptr) {
                fail(failureText(avahi_client_errno(client)));
                return;
            }
        } else {
            avahi_entry_group_reset(group_);
        }
        // A few renames at most; each collision found at once takes the next name.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const int added = avahi_entry_group_add_service_strlst(
                group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), name_.c_str(), service_.type.c_str(),
                nullptr, nullptr, service_.port, nullptr);
            if (added == AVAHI_ERR_COLLISION) {
                rename();
                avahi_entry_group_reset(group_);
                continue;
            }
            if (added < 0) {
                fail(failureText(added));
                return;
            }
            const int committed = avahi_entry_group_commit(group_);
            if (committed < 0) fail(failureText(committed));
            return;
        }
        fail(failureText(AVAHI_ERR_COLLISION));
    }

    // Not advertised for now; said once per reason.
    void wait(const std::string& reason) {
        if (failed_ || waitingFor_ == reason) return;
        waitingFor_ = reason;
        deliver(Event{Event::Kind::waiting, {}, reason});
    }

    // A client whose daemon has gone is of no further use; it is replaced
    // on a later turn, outside Avahi's callbacks.
    void reconnectSoon() {
        poll_.loop().post([weak = weak_from_this()] {
            auto self = weak.lock();
            if (!self || self->closed_ || self->failed_) return;
            if (auto* client = std::exchange(self->client_, nullptr)) avahi_client_free(client);
            self->group_ = nullptr;
            self->begin();
        });
    }

    void fail(std::string text) {
        if (failed_) return;
        failed_ = true;
        deliver(Event{Event::Kind::failed, {}, std::move(text)});
    }

    void deliver(Event event) {
        poll_.loop().post([weak = weak_from_this(), event = std::move(event)] {
            auto self = weak.lock();
            if (!self || self->closed_) return;
            // A failed client is of no further use; free it here, outside Avahi's callbacks.
            if (event.kind == Event::Kind::failed) self->close();
            auto handler = self->handler_;
            if (handler) handler(event);
        });
    }

    AvahiMainLoopPoll poll_;
    ServiceAdvertiser::Service service_;
    std::string name_;
    std::function<void(const Event&)> handler_;
    AvahiClient* client_ = nullptr;
    AvahiEntryGroup* group_ = nullptr;
    std::string waitingFor_;
    bool closed_ = false;
    bool failed_ = false;
};

}  // namespace

Cancellable AvahiServiceAdvertiser::advertise(const Service& service, std::function<void(const Event&)> handler) {
    auto registration = std::make_shared<Registration>(loop_, service, std::move(handler));
    registration->begin();
    return Cancellable([registration] { registration->close(); });
}

}  // namespace peakwell
