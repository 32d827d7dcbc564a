#include "app/services/call/meeting_page_server.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QRandomGenerator>

namespace {

// The hash source of every inline script of page, as a script-src names it ('sha256-...').
QByteArray inlineScriptHashes(const QByteArray& page)
{
    QByteArray sources;
    qsizetype at = 0;
    while ((at = page.indexOf("<script", at)) >= 0) {
        const qsizetype open = page.indexOf('>', at);
        const qsizetype close = open < 0 ? -1 : page.indexOf("</script", open);
        if (close < 0)
            break;
        const QByteArray script = page.mid(open + 1, close - open - 1);
        sources += " 'sha256-" + QCryptographicHash::hash(script, QCryptographicHash::Sha256).toBase64() + '\'';
        at = close;
    }
    return sources;
}

// The page's own inline scripts and its origin run; the meeting's media and signalling reach
// the meeting service over https and wss; nothing may frame the page or take it elsewhere.
QByteArray meetingPagePolicy(const QByteArray& page)
{
    return "default-src 'none'; script-src 'self'" + inlineScriptHashes(page)
        + "; connect-src 'self' https: wss:; img-src 'self' data: blob:; media-src 'self' blob: mediastream:;"
          " style-src 'self' 'unsafe-inline'; font-src 'self' data:; worker-src 'self' blob:; base-uri 'none';"
          " form-action 'none'; frame-ancestors 'none'";
}

QString newPathToken()
{
    quint64 words[2];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex());
}

} // namespace

MeetingPageServer::MeetingPageServer(QByteArray page)
    : m_page(std::move(page))
    , m_policy(meetingPagePolicy(m_page))
{
}

MeetingPageServer::~MeetingPageServer() = default;

bool MeetingPageServer::accepts(const QHttpServerRequest& request) const
{
    QByteArray host;
    for (const auto& [name, value] : request.headers()) {
        if (name.compare("Host", Qt::CaseInsensitive) == 0) {
            if (!host.isEmpty())
                return false;
            host = value;
        }
    }
    if (host != "127.0.0.1:" + QByteArray::number(m_port))
        return false;
    return request.url().path(QUrl::FullyEncoded).startsWith(QLatin1Char('/') + m_token + QLatin1Char('/'));
}

quint16 MeetingPageServer::listen()
{
    close();
    m_token = newPathToken();
    m_server = std::make_unique<QHttpServer>();
    m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        if (!accepts(request)) {
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        responder.write(m_page,
            { { "Content-Type", "text/html; charset=utf-8" }, { "Content-Security-Policy", m_policy },
                { "X-Content-Type-Options", "nosniff" }, { "Referrer-Policy", "no-referrer" },
                { "Cache-Control", "no-store" } },
            QHttpServerResponder::StatusCode::Ok);
    });
    m_port = m_server->listen(QHostAddress::LocalHost, 0);
    if (m_port == 0)
        m_server.reset();
    return m_port;
}

QUrl MeetingPageServer::pageUrl(const QString& name) const
{
    if (m_port == 0)
        return {};
    return QUrl(QStringLiteral("http://127.0.0.1:%1/%2/%3").arg(m_port).arg(m_token, name));
}

void MeetingPageServer::close()
{
    // The connections are children of the server: they go with it.
    m_server.reset();
    m_port = 0;
}
