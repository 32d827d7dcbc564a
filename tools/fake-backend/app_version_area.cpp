#include "tools/fake-backend/app_version_area.h"

#include "tools/fake-backend/fake_routes.h"

#include <QStringList>

FAKE_BACKEND_AREA(AppVersionArea);

void AppVersionArea::install(FakeBackend& backend)
{
    backend.server().on("POST", "/checkAppVersion", [this](const RecordedRequest& r) { return check(r); });
}

QString AppVersionArea::newerThan(const QString& version)
{
    const QStringList parts = version.split(QLatin1Char('.'));
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return QStringLiteral("%1.%2.0").arg(major).arg(minor + 1);
}

FakeResponse AppVersionArea::check(const RecordedRequest& request)
{
    const Json body = request.json();
    const QString current = body.is_object() ? FakeRoutes::text(body, "current_version") : QString();
    if (current.isEmpty() || FakeRoutes::text(body, "platform").isEmpty())
        return FakeRoutes::error(400, QStringLiteral("platform and current_version are required"));
    m_checks << body;
    const QString latest = newerThan(current);
    return FakeResponse::json({
        { "latest_version", latest.toStdString() },
        { "minimum_version", "1.0.0" },
        { "force_update", false },
        { "update_message", "A new version of Talvio is available." },
        { "release_notes", "Smoother calls, quicker replies and a few fixes." },
    });
}
