#pragma once

#include "app/platform/connectivity_plugin.h"

// The connectivity plugin for tests: online (wifi) until the test says otherwise.
class FakeConnectivity final : public ConnectivityPlugin {
    Q_OBJECT
public:
    explicit FakeConnectivity(QObject* parent = nullptr)
        : ConnectivityPlugin(QString::fromLatin1(kChannel), parent)
    {
    }

    QList<ConnectivityResult> results { ConnectivityResult::wifi };
    mutable int checkCount = 0;

    void setOnline(bool online) { results = { online ? ConnectivityResult::wifi : ConnectivityResult::none }; }
    // Sets the results and reports them as a change, as the platform does.
    void change(QList<ConnectivityResult> now)
    {
        results = std::move(now);
        emit connectivityChanged(results);
    }

    QList<ConnectivityResult> checkConnectivity() const override
    {
        ++checkCount;
        return results;
    }
};
