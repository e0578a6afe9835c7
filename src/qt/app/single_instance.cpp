#include "qt/app/single_instance.hpp"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <cstdio>

namespace peakwell::ui {
namespace {

// A launch says this, the running program shows its window (the other
// requests are in the header).
constexpr char reopenMessage[] = "reopen\n";
constexpr int handOverMilliseconds = 3000;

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
    // A socket file left by a killed program: the lock is ours, so it is stale.
    QLocalServer::removeServer(socketPath_);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) return false;
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readRequest(*socket); });
            // The request may have arrived with the connection.
            readRequest(*socket);
        }
    });
    return true;
}

void SingleInstance::readRequest(QLocalSocket& socket) {
    // Anything but the one line is ignored.
    if (!socket.canReadLine()) {
        if (socket.bytesAvailable() > 64) socket.abort();
        return;
    }
    const QByteArray line = socket.readLine(64);
    const bool share = (line == shareOnRequest || line == shareOffRequest) && sharingRequested;
    if (share) sharingRequested(line == shareOnRequest);
    if (share) socket.write(takenAnswer);
    if (line == sharingRequest && sharingReport) socket.write(QByteArray::fromStdString(sharingReport()));
    // Sends what was written, then closes.
    socket.disconnectFromServer();
    if (line == reopenMessage && reopenRequested) reopenRequested();
}

bool SingleInstance::handOver() const {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(handOverMilliseconds)) return false;
    socket.write(reopenMessage);
    if (!socket.waitForBytesWritten(handOverMilliseconds)) return false;
    socket.waitForDisconnected(handOverMilliseconds);
    return true;
}

}  // namespace peakwell::ui
