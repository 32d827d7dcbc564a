#include "host/plugins/helper_meeting_page_host.h"

#include "host/meeting_page/meeting_helper_channel.h"
#include "host/plugins/meeting_helper_process.h"
#include "packages/core/clock/clock.h"

#include <QDebug>
#include <QGuiApplication>
#include <QImage>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPainter>
#include <QProcessEnvironment>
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
    // The helper checks that its parent is still this process, and dies with it.
    QStringList arguments { m_server->fullServerName(), QString::number(QCoreApplication::applicationPid()) };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (m_withFrames) {
        arguments.append(QString::fromLatin1(MeetingHelperChannel::kWithFrames));
        // Frames at the screen's own density, so the page is as sharp as in a view of the app's.
        const qreal ratio = qApp->devicePixelRatio();
        if (ratio > 1)
            environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
    }
    if (!listening) {
        qDebug().noquote() << QStringLiteral("[MeetingPage] The meeting helper did not start");
        // Told once whoever made the host has connected to it.
        Clock::instance().schedule(0, this, [this] { lose(); });
        return;
    }
    m_process = new MeetingHelperProcess(program, arguments, environment);
    m_pid = m_process->pid();
    // A helper that ends, or never starts, takes its page with it.
    connect(m_process, &MeetingHelperProcess::ended, this, [this] {
        if (!m_socket)
            qDebug().noquote() << QStringLiteral("[MeetingPage] The meeting helper did not start");
        lose();
    });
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
    // The helper says its last words and ends on its own time.
    if (m_process)
        m_process->release(m_lost ? nullptr : m_socket, std::move(m_receiver));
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
    // What the page says may end the host (a room that ends its call): nothing is read after that.
    QPointer<HelperMeetingPageHost> self(this);
    while (self && !m_lost) {
        const std::optional<MeetingHelperReceiver::Message> message = m_receiver.next(*m_socket);
        if (!message)
            break;
        const auto text = [&message] { return MeetingHelperChannel::textOf(message->bytes); };
        switch (message->kind) {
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
            showFrame(MeetingHelperChannel::frameOf(message->bytes));
            break;
        case Kind::load:
        case Kind::run:
        case Kind::resize:
        case Kind::finish:
        case Kind::finished:
            break;
        }
    }
    // A message larger than any the helper sends: the helper is not to be trusted any further.
    if (self && m_receiver.failed()) {
        qDebug().noquote() << QStringLiteral("[MeetingPage] The meeting helper sent an oversized message");
        lose();
    }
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
