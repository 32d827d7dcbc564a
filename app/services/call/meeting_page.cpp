/*
 * Loads the page and SDK assets, joins them into one document and decides which SDK a build gets.
 * A path set through useSdkAsset() wins, then the development check, then the real SDK. load()
 * keeps its first result for the life of the process, while loadPage() and loadPageWith() read the
 * assets again at each call.
 */
#include "app/services/call/meeting_page.h"

#include "app/config/env_config.h"

#include <QFile>
#include <QHostAddress>
#include <QUrl>

namespace MeetingPage {

QByteArray assemble(const QByteArray& page, const QByteArray& sdk)
{
    QByteArray script = sdk;
    script.replace("</script", "<\\/script");
    const qsizetype at = page.indexOf(kSdkMarker);
    if (at < 0)
        return page;
    QByteArray assembled = page;
    // The array's size counts its closing zero byte, hence the minus one; without it the character
    // after the marker would be lost.
    assembled.replace(at, qsizetype(sizeof(kSdkMarker) - 1), "<script>\n" + script + "\n</script>");
    return assembled;
}

namespace {

std::optional<QByteArray> readMeetingAsset(const QString& path, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // Drops the resource prefix: ":/assets/x.js" is reported as "assets/x.js".
        error = QStringLiteral("Unable to load asset: ") + path.mid(2);
        return std::nullopt;
    }
    return file.readAll();
}

} // namespace

Loaded loadWith(const QString& sdkAsset)
{
    return loadPageWith(QString::fromLatin1(kPageAsset), sdkAsset);
}

Loaded loadPageWith(const QString& pageAsset, const QString& sdkAsset)
{
    Loaded loaded;
    const std::optional<QByteArray> page = readMeetingAsset(pageAsset, loaded.error);
    // The SDK is read only once the page was, so the error names the first asset that failed.
    const std::optional<QByteArray> sdk = page ? readMeetingAsset(sdkAsset, loaded.error) : std::nullopt;
    if (page && sdk)
        loaded.page = assemble(*page, *sdk);
    loaded.standIn = sdkAsset == QLatin1String(kStandInSdkAsset);
    return loaded;
}

namespace {

QString& chosenSdkAsset()
{
    static QString asset;
    return asset;
}

} // namespace

void useSdkAsset(const QString& sdkAsset)
{
    chosenSdkAsset() = sdkAsset;
}

namespace {

QString sdkAssetOfThisBuild()
{
    const QString chosen = chosenSdkAsset();
    if (!chosen.isEmpty())
        return chosen;
    const bool fakeBackend
        = EnvConfig::isDevelopment() && QHostAddress(QUrl(EnvConfig::apiBaseUrl()).host()).isLoopback();
    return QString::fromLatin1(fakeBackend ? kStandInSdkAsset : kSdkAsset);
}

} // namespace

const Loaded& load()
{
    static const Loaded loaded = loadWith(sdkAssetOfThisBuild());
    return loaded;
}

QByteArray serviceConnectSource()
{
    if (!EnvConfig::isDevelopment() || !load().standIn)
        return {};
    const QUrl base(EnvConfig::apiBaseUrl());
    // Only the fake backend on this machine.
    if (!QHostAddress(base.host()).isLoopback())
        return {};
    return base.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded)
        .toUtf8();
}

Loaded loadPage(const QString& pageAsset)
{
    return loadPageWith(pageAsset, sdkAssetOfThisBuild());
}

QString consoleLine(const QString& text, const QString& joinToken)
{
    QString line = text;
    // An empty search text matches between all characters, so without the check a line would be
    // strewn with "[token]".
    if (!joinToken.isEmpty())
        line.replace(joinToken, QStringLiteral("[token]"));
    return line;
}

} // namespace MeetingPage
