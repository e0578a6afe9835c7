#include "core/mobile/windows/windows_dns_service_advertiser.hpp"

#include <memory>
#include <string>

#include "core/mobile/windows/system_library.hpp"

namespace peakwell {
namespace {

// DNS_REQUEST_PENDING of the Windows SDK (not in every windns.h): the call
// was taken, and its completion comes later.
constexpr DWORD requestPending = 9506;

std::wstring wideText(const std::string& text) {
    if (text.empty()) return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string failureText(DWORD status) {
    return "DNS-SD registration failed (Windows error " + std::to_string(status) + ")";
}

// One advertisement. Windows calls back once for each call taken (the
// registration, a cancelled one included, and the withdrawal), on a thread of
// its own, with the context of that call: a heap-held reference that keeps
// the registration (and the request Windows reads) alive until then.
// The completion only posts to the main loop, which outlives the advertiser
// (a withdrawal still under way when the program ends is ended with it).
class Registration : public std::enable_shared_from_this<Registration> {
public:
    using Event = ServiceAdvertiser::Event;

    Registration(MainLoop& loop, const WindowsDnsServiceFunctions& functions, ServiceAdvertiser::Service service,
                 std::function<void(const Event&)> handler)
        : loop_(loop), functions_(functions), service_(std::move(service)), handler_(std::move(handler)) {}

    ~Registration() {
        if (instance_ != nullptr) functions_.freeInstance(instance_);
    }

    void begin() {
        // "Peakwell._peakwell._tcp.local" on this computer's "NAME.local".
        wchar_t host[256] = {};
        DWORD hostLength = 256;
        if (!GetComputerNameExW(ComputerNameDnsHostname, host, &hostLength)) {
            fail(GetLastError());
            return;
        }
        const std::wstring instanceName = wideText(service_.name + "." + service_.type + ".local");
        const std::wstring hostName = std::wstring(host, hostLength) + L".local";
        instance_ = functions_.constructInstance(instanceName.c_str(), hostName.c_str(), nullptr, nullptr,
                                                 service_.port, 0, 0, 0, nullptr, nullptr);
        if (instance_ == nullptr) {
            fail(ERROR_OUTOFMEMORY);
            return;
        }
        request_.Version = DNS_QUERY_REQUEST_VERSION1;
        request_.InterfaceIndex = 0;
        request_.pServiceInstance = instance_;
        request_.pRegisterCompletionCallback = &Registration::completed;
        request_.hCredentials = nullptr;
        request_.unicastEnabled = FALSE;
        pending_ = call(functions_.registerService, &cancel_);
    }

    void close() {
        if (closed_) return;
        closed_ = true;
        if (registered_) {
            call(functions_.deregisterService, nullptr);
        } else if (pending_) {
            functions_.cancelRegistration(&cancel_);
        }
    }

private:
    // Makes a call that completes later; false (after reporting) when Windows refused it.
    template <typename Function>
    bool call(Function function, PDNS_SERVICE_CANCEL cancel) {
        auto* keep = new std::shared_ptr<Registration>(shared_from_this());
        request_.pQueryContext = keep;
        const DWORD status = function(&request_, cancel);
        if (status == requestPending) return true;
        delete keep;
        fail(status);
        return false;
    }

    static VOID WINAPI completed(DWORD status, PVOID context, PDNS_SERVICE_INSTANCE instance) {
        // On Windows' thread: take the reference and hand everything to the loop.
        std::unique_ptr<std::shared_ptr<Registration>> keep(static_cast<std::shared_ptr<Registration>*>(context));
        auto self = *keep;
        self->loop_.post([self, status, instance] { self->onCompleted(status, instance); });
    }

    void onCompleted(DWORD status, PDNS_SERVICE_INSTANCE instance) {
        if (instance != nullptr) functions_.freeInstance(instance);
        if (!pending_) return;  // the withdrawal's completion
        pending_ = false;
        if (closed_) return;
        if (status == ERROR_SUCCESS) {
            registered_ = true;
            deliver(Event{Event::Kind::registered, service_.name, {}});
        } else {
            fail(status);
        }
    }

    void fail(DWORD status) {
        if (failed_) return;
        failed_ = true;
        deliver(Event{Event::Kind::failed, {}, failureText(status)});
    }

    // Events reach the handler on a later turn of the loop, so the handler
    // may withdraw the advertisement freely.
    void deliver(Event event) {
        loop_.post([weak = weak_from_this(), event = std::move(event)] {
            auto self = weak.lock();
            if (!self || self->closed_) return;
            auto handler = self->handler_;
            if (handler) handler(event);
        });
    }

    MainLoop& loop_;
    WindowsDnsServiceFunctions functions_;
    ServiceAdvertiser::Service service_;
    std::function<void(const Event&)> handler_;
    PDNS_SERVICE_INSTANCE instance_ = nullptr;
    DNS_SERVICE_REGISTER_REQUEST request_{};
    DNS_SERVICE_CANCEL cancel_{};
    bool pending_ = false;
    bool registered_ = false;
    bool closed_ = false;
    bool failed_ = false;
};

}  // namespace

std::optional<WindowsDnsServiceFunctions> WindowsDnsServiceFunctions::load() {
    HMODULE library = loadSystemLibrary(L"dnsapi.dll");
    if (library == nullptr) return std::nullopt;
    WindowsDnsServiceFunctions functions;
    const bool complete = lookUpFunction(library, "DnsServiceConstructInstance", functions.constructInstance) &&
                          lookUpFunction(library, "DnsServiceFreeInstance", functions.freeInstance) &&
                          lookUpFunction(library, "DnsServiceRegister", functions.registerService) &&
                          lookUpFunction(library, "DnsServiceDeRegister", functions.deregisterService) &&
                          lookUpFunction(library, "DnsServiceRegisterCancel", functions.cancelRegistration);
    if (!complete) {
        FreeLibrary(library);
        return std::nullopt;
    }
    return functions;
}

Cancellable WindowsDnsServiceAdvertiser::advertise(const Service& service, std::function<void(const Event&)> handler) {
    auto registration = std::make_shared<Registration>(loop_, functions_, service, std::move(handler));
    registration->begin();
    return Cancellable([registration] { registration->close(); });
}

}  // namespace peakwell
