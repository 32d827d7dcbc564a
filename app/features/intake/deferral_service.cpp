/*
 * Keeps the whole deferral record as one JSON text in the preferences store. Each deferral loads
 * the stored map, changes one entry and writes the full map back, so nothing is cached between
 * calls. Loading treats a missing, empty or malformed record as an empty map.
 */
#include "app/features/intake/deferral_service.h"

#include "app/platform/shared_preferences.h"
#include "app/utils/wire_json.h"
#include "packages/core/clock/clock.h"

#include <QDebug>

void DeferralService::defer(const QString& questionId)
{
    QHash<QString, qint64> deferrals = load();
    // Because an unreadable record loads as empty, this write then replaces it with the new entry
    // alone.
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
        // Text that does not parse becomes a JSON null, which the object check below turns away
        // like an array or a number.
        const Json map = WireJson::tryParse(stored->toUtf8()).value_or(Json());
        if (!map.is_object())
            return {};
        QHash<QString, qint64> deferrals;
        for (const auto& [id, value] : map.items()) {
            // A time no count can hold (1e300) makes the whole record unreadable, like any other
            // value that is not a time.
            const std::optional<qint64> at = WireJson::wholeNumber(value);
            if (!at)
                return {};
            deferrals.insert(QString::fromStdString(id), *at);
        }
        return deferrals;
    } catch (const std::exception& error) {
        qDebug().noquote()
            << QStringLiteral("[DeferralService] Unreadable deferrals: %1").arg(QString::fromUtf8(error.what()));
        return {};
    }
}
