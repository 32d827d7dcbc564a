#pragma once

#include "app/platform/meeting_page_host.h"

#include <QPointer>

class QLocalServer;
class QLocalSocket;

// A meeting page without a view, held by a helper process of its own (talvio-meeting-helper) that
// this host starts and that ends when the host goes: the web engine and its processes live only as
// long as the page, and nothing of them stays in the app. Asks made before the helper has
// connected wait for it. A helper that cannot start, or ends, is a page whose renderer went.
class HelperMeetingPageHost final : public MeetingPageHost {
    Q_OBJECT
public:
    static constexpr qint64 kConnectTimeoutMs = 30'000;

    explicit HelperMeetingPageHost(const QString& program);
    ~HelperMeetingPageHost() override;

    // A blank widget: the page has no view.
    QWidget* view() override;
    void load(const QUrl& url) override;
    void runJavaScript(const QString& script) override;

    // The helper's process id; 0 when it did not start.
    qint64 helperPid() const { return m_pid; }

private:
    void send(quint8 kind, const QString& text);
    void onConnection();
    void onReadyRead();
    void lose();

    QLocalServer* m_server;
    QLocalSocket* m_socket = nullptr;
    QList<QPair<quint8, QString>> m_queued;
    QPointer<QWidget> m_view;
    qint64 m_pid = 0;
    bool m_lost = false;
};
