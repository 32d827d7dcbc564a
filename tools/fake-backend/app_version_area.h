#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QList>
#include <QString>

// POST /checkAppVersion, asked without a session: the newest version is always one minor
// version above the asking program's own (1.0.0 learns of 1.1.0), so a development build sees an
// update; no update is forced. Every question is kept.
class AppVersionArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    void install(FakeBackend& backend) override;

    // The bodies of the checks received, in order.
    const QList<Json>& checks() const { return m_checks; }

    // "1.4.2" → "1.5.0"; parts that are no number count as 0.
    static QString newerThan(const QString& version);

private:
    FakeResponse check(const RecordedRequest& request);

    QList<Json> m_checks;
};
