#include "app/features/intake/deferral_service.h"

#include "app/platform/shared_preferences.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QDebug>

#include <cmath>

void DeferralService::defer(const QString& questionId)
{
    QHash<QString, qint64> deferrals = load();
    deferrals.insert(questionId, Clock::instance().nowMs());
    Json map = Json::object();
    for (auto it = deferrals.cbegin(); it != deferrals.cend(); ++it)
        map[it.key().toStdString()] = it.value();
    SharedPreferences::instance().setString(QString::fromLatin1(kStorageKey), QString::fromStdString(map.dump()));
}

QHash<QString, qint64> DeferralService::load() const
{
    try {
        const std::optional<QString> stored = SharedPreferences::instance().getString(QString::fromLatin1(kStorageKey));
        if (!stored || stored->isEmpty())
            return {};
        const Json map = Json::parse(stored->toStdString(), nullptr, false);
        if (!map.is_object())
            return {};
        QHash<QString, qint64> deferrals;
        for (const auto& [id, value] : map.items()) {
            if (!value.is_number())
                return {};
            deferrals.insert(QString::fromStdString(id), static_cast<qint64>(std::floor(value.get<double>())));
        }
        return deferrals;
    } catch (const std::exception& error) {
        qDebug().noquote()
            << QStringLiteral("[DeferralService] Unreadable deferrals: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
}
