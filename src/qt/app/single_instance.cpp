#include "qt/app/single_instance.hpp"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cstdio>

#include "core/platform/local_socket_request.hpp"

namespace peakwell::ui {
namespace {

// A launch says this, the running program shows its window (the other
// requests are in the header).
constexpr char reopenMessage[] = "reopen\n";
constexpr double handOverSeconds = 3.0;

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent),
      lockPath_(QDir(folder).filePath(QStringLiteral("peakwell.lock"))),
      socketPath_(socketPath(folder)),
      lock_(lockPath_) {
    // Only a dead holder makes a lock stale, never its age: a program may run for months.
    lock_.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath(const QString& folder) {
    return QDir(folder).filePath(QStringLiteral("peakwell.socket"));
}

QString SingleInstance::runtimeFolder() { return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation); }

SingleInstance::Role SingleInstance::claim() {
    QDir().mkpath(QFileInfo(lockPath_).absolutePath());
    if (lock_.tryLock(0)) {
        // Without the socket later launches cannot reach this one, but this
        // one still runs: it holds the lock.
        if (!listen()) std::fprintf(stderr, "peakwell: cannot listen on %s\n", qPrintable(socketPath_));
        return Role::primary;
    }
    if (lock_.error() == QLockFile::LockFailedError) return handOver() ? Role::handedOver : Role::failed;
    return Role::failed;
}

bool SingleInstance::listen() {
    // A socket file left by a killed program is replaced: the lock is ours, so it is stale.
    server_ = LocalSocketServer::listen(loop_, socketPath_.toStdString(),
                                        [this](std::string_view request) { return answer(request); });
    return server_ != nullptr;
}

std::string SingleInstance::answer(std::string_view request) {
    // Anything but the requests below is answered with nothing.
    if ((request == shareOnRequest || request == shareOffRequest) && sharingRequested) {
        sharingRequested(request == shareOnRequest);
        return takenAnswer;
    }
    if (request == sharingRequest && sharingReport) return sharingReport();
    if (request == reopenMessage && reopenRequested) reopenRequested();
    return {};
}

bool SingleInstance::handOver() const {
    // The running program closes the connection once it has taken the request.
    return requestOverLocalSocket(socketPath_.toStdString(), reopenMessage, handOverSeconds).has_value();
}

}  // namespace peakwell::ui
