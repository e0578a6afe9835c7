#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "core/platform/local_socket_server.hpp"
#include "qt/platform/qt_main_loop.hpp"

namespace peakwell::ui {

// One running program per user. The first launch holds a lock file and
// listens on a local socket in the user's runtime folder; a later launch
// finds the lock taken, asks the running program to bring its window
// forward, and ends. A lock or socket left behind by a program that was
// killed is recognised as stale and taken over. Checked before the receiver
// binds its port, so a second launch never competes for it. The socket is
// the core's plain Unix socket on the event loop: the program loads no
// networking library of the toolkit for it.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // primary: this launch runs the program; handedOver: the running one was
    // asked to show its window; failed: neither (the lock or the running
    // program could not be reached).
    enum class Role { primary, handedOver, failed };

    // `folder`: where the lock and the socket live (the runtime folder).
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the lock, or hands the reopen request to the program holding it.
    Role claim();

    // Called in the primary instance whenever another launch asks for the window.
    std::function<void()> reopenRequested;
    // Asked in the primary instance for `sharingRequest`: what sharing is
    // doing, the status line first and then one line per page address.
    std::function<std::string()> sharingReport;
    // Called in the primary instance for `shareOnRequest` (true) and
    // `shareOffRequest` (false), which are answered with `takenAnswer`.
    std::function<void(bool on)> sharingRequested;

    // Requests another launch may send besides bringing the window forward.
    static constexpr const char* sharingRequest = "sharing\n";
    static constexpr const char* shareOnRequest = "share on\n";
    static constexpr const char* shareOffRequest = "share off\n";
    static constexpr const char* takenAnswer = "ok\n";
    // Where the primary instance listens in `folder`.
    static QString socketPath(const QString& folder);

    // The runtime folder of the current user ($XDG_RUNTIME_DIR, else Qt's fallback).
    static QString runtimeFolder();

private:
    bool listen();
    std::string answer(std::string_view request);
    bool handOver() const;

    QString lockPath_;
    QString socketPath_;
    QLockFile lock_;
    QtMainLoop loop_;
    std::unique_ptr<LocalSocketServer> server_;
};

}  // namespace peakwell::ui
