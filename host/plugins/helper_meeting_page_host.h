#pragma once

#include "app/platform/meeting_page_host.h"
#include "host/meeting_page/meeting_helper_receiver.h"

#include <QPointer>

class MeetingHelperProcess;
class QImage;
class QLocalServer;
class QLocalSocket;

// A meeting page held by a helper process of its own (talvio-meeting-helper) that this host starts
// and that ends when the host goes: the web engine and its processes live only as long as the
// page, and nothing of them stays in the app. Asks made before the helper has connected wait for
// it. A helper that cannot start, or ends, is a page whose renderer went. The helper dies with the
// app; when the host goes, the page's last scripts still reach it (MeetingHelperProcess).
//
// A page with a view is drawn by the helper off screen at the view's size; the view shows its
// latest frame, so the app's own widgets can lie over it. It takes no input: the rooms and the peep
// drive their pages through scripts.
class HelperMeetingPageHost final : public MeetingPageHost {
    Q_OBJECT
public:
    static constexpr qint64 kConnectTimeoutMs = 30'000;

    enum class View { none, frames };

    explicit HelperMeetingPageHost(const QString& program, View view = View::none);
    ~HelperMeetingPageHost() override;

    // Without a view a blank widget; with one, the widget that shows the page's frames.
    QWidget* view() override;
    void load(const QUrl& url) override;
    void runJavaScript(const QString& script) override;
    bool drawsFrames() const override { return m_withFrames; }

    // The helper's process id; 0 when it did not start.
    qint64 helperPid() const { return m_pid; }

private:
    void send(quint8 kind, const QString& text);
    void onConnection();
    void onReadyRead();
    void showFrame(const QImage& frame);
    void lose();

    QLocalServer* m_server;
    QLocalSocket* m_socket = nullptr;
    MeetingHelperReceiver m_receiver;
    QList<QPair<quint8, QString>> m_queued;
    QPointer<QWidget> m_view;
    QPointer<MeetingHelperProcess> m_process;
    qint64 m_pid = 0;
    bool m_withFrames;
    bool m_lost = false;
};
