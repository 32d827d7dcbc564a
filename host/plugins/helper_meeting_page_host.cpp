#include "host/plugins/helper_meeting_page_host.h"

#include "host/meeting_page/meeting_helper_channel.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPainter>
#include <QProcess>
#include <QUuid>
#include <QWidget>

using MeetingHelperChannel::Kind;

namespace {

// Shows the page's latest frame, and names its own size, at which the page is laid out.
class FrameView final : public QWidget {
public:
    explicit FrameView(std::function<void(QSize)> resized)
        : m_resized(std::move(resized))
    {
    }

    void setFrame(const QImage& frame)
    {
        m_frame = frame;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Until the first frame the parent's background shows, as under a page still loading.
        if (m_frame.isNull())
            return;
        QPainter painter(this);
        // A frame of the size before a resize fills the view until the next one comes.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_frame.size() != size() * devicePixelRatioF());
        painter.drawImage(rect(), m_frame);
    }

    void resizeEvent(QResizeEvent*) override { m_resized(size()); }

private:
    std::function<void(QSize)> m_resized;
    QImage m_frame;
};

} // namespace

HelperMeetingPageHost::HelperMeetingPageHost(const QString& program, View view)
    : m_server(new QLocalServer(this))
    , m_withFrames(view == View::frames)
{
    // Only this user may connect; the name is fresh for every page.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = QStringLiteral("talvio-meeting-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    connect(m_server, &QLocalServer::newConnection, this, &HelperMeetingPageHost::onConnection);
    const bool listening = m_server->listen(name);
    QProcess helper;
    helper.setProgram(program);
    QStringList arguments { m_server->fullServerName() };
    if (m_withFrames) {
        arguments.append(QString::fromLatin1(MeetingHelperChannel::kWithFrames));
        // Frames at the screen's own density, so the page is as sharp as in a view of the app's.
        const qreal ratio = qApp->devicePixelRatio();
        if (ratio > 1) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
            helper.setProcessEnvironment(environment);
        }
    }
    helper.setArguments(arguments);
    // Detached: the helper ends by itself when this host's socket closes, also when the app ends.
    if (!listening || !helper.startDetached(&m_pid)) {
        qDebug().noquote() << QStringLiteral("[MeetingPage] The meeting helper did not start");
        m_pid = 0;
        // Told once whoever made the host has connected to it.
        Clock::instance().schedule(0, this, [this] { lose(); });
        return;
    }
    // A helper that never connects (it could not load the engine) is lost too.
    Clock::instance().schedule(kConnectTimeoutMs, this, [this] {
        if (!m_socket)
            lose();
    });
}

HelperMeetingPageHost::~HelperMeetingPageHost()
{
    delete m_view;
    if (m_socket)
        m_socket->disconnect(this);
}

QWidget* HelperMeetingPageHost::view()
{
    if (!m_view) {
        if (m_withFrames) {
            m_view = new FrameView([this, sent = QSize()](QSize size) mutable {
                if (size.isEmpty() || size == sent)
                    return;
                sent = size;
                send(quint8(Kind::resize), MeetingHelperChannel::sizeText(size));
            });
        } else {
            m_view = new QWidget;
        }
    }
    return m_view;
}

void HelperMeetingPageHost::load(const QUrl& url)
{
    send(quint8(Kind::load), url.toString());
}

void HelperMeetingPageHost::runJavaScript(const QString& script)
{
    send(quint8(Kind::run), script);
}

void HelperMeetingPageHost::send(quint8 kind, const QString& text)
{
    if (m_lost)
        return;
    if (!m_socket) {
        m_queued.append({ kind, text });
        return;
    }
    MeetingHelperChannel::send(*m_socket, Kind(kind), text);
}

void HelperMeetingPageHost::onConnection()
{
    QLocalSocket* socket = m_server->nextPendingConnection();
    // One helper, one connection.
    m_server->close();
    if (m_socket || m_lost) {
        socket->deleteLater();
        return;
    }
    m_socket = socket;
    connect(m_socket, &QLocalSocket::readyRead, this, &HelperMeetingPageHost::onReadyRead);
    connect(m_socket, &QLocalSocket::disconnected, this, &HelperMeetingPageHost::lose);
    for (const auto& [kind, text] : std::exchange(m_queued, {}))
        MeetingHelperChannel::send(*m_socket, Kind(kind), text);
    onReadyRead();
}

void HelperMeetingPageHost::onReadyRead()
{
    MeetingHelperChannel::receive(*m_socket, [this](Kind kind, const QByteArray& bytes) {
        const auto text = [&bytes] { return MeetingHelperChannel::textOf(bytes); };
        switch (kind) {
        case Kind::posted:
            emit messagePosted(text());
            break;
        case Kind::console:
            emit consoleMessage(text());
            break;
        case Kind::loaded:
            emit loadFinished(text() == QLatin1String("1"));
            break;
        case Kind::rendererGone:
            lose();
            break;
        case Kind::frame:
            showFrame(MeetingHelperChannel::frameOf(bytes));
            break;
        case Kind::load:
        case Kind::run:
        case Kind::resize:
            break;
        }
    });
}

void HelperMeetingPageHost::showFrame(const QImage& frame)
{
    auto* view = dynamic_cast<FrameView*>(m_view.data());
    if (!view || frame.isNull())
        return;
    view->setFrame(frame);
    emit frameShown();
}

void HelperMeetingPageHost::lose()
{
    if (m_lost)
        return;
    m_lost = true;
    m_queued.clear();
    emit renderProcessGone();
}
