#include "app/platform/platform_exception.h"

namespace {

QString asSentence(QString text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return text;
    text[0] = text.at(0).toUpper();
    const QChar last = text.back();
    if (last != QLatin1Char('.') && last != QLatin1Char('!') && last != QLatin1Char('?'))
        text += QLatin1Char('.');
    return text;
}

QString sentenceOf(const QString& code, const QString& message)
{
    const QString sentence = asSentence(message);
    return sentence.isEmpty() ? QStringLiteral("The desktop reported an error (%1).").arg(code) : sentence;
}

// "talvio/permission_handler" is the permission handler.
QString serviceOf(const QString& channel)
{
    QString name = channel.section(QLatin1Char('/'), -1);
    name.replace(QLatin1Char('_'), QLatin1Char(' '));
    return name.trimmed().isEmpty() ? QStringLiteral("this service") : name.trimmed();
}

} // namespace

PlatformException::PlatformException(QString code, QString message)
    : PlatformException(code, message, sentenceOf(code, message))
{
}

PlatformException::PlatformException(QString code, QString message, const QString& text)
    : m_code(std::move(code))
    , m_message(std::move(message))
    , m_what(text.toStdString())
{
}

MissingPluginException::MissingPluginException(const QString& method, const QString& channel)
    : PlatformException(QStringLiteral("unimplemented"),
        QStringLiteral("No implementation found for method %1 on channel %2").arg(method, channel),
        asSentence(serviceOf(channel) + QStringLiteral(" is not available on this computer")))
{
}
