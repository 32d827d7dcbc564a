#pragma once

#include "app/platform/key_value_store.h"

#include <QHash>

// The preferences store of the desktop: one JSON document, rewritten atomically on every change.
// JSON keeps the kind of each value (true, 3, 3.0, "3", ["3"]), which INI files lose. A file that
// cannot be read is kept beside it as "<name>.corrupt" and the store starts empty.
class JsonFileKeyValueStore final : public KeyValueStore {
    Q_OBJECT
public:
    // Default location: preferences.json in the app's configuration directory.
    explicit JsonFileKeyValueStore(QString filePath = {}, QObject* parent = nullptr);

    const QString& filePath() const { return m_filePath; }

    std::optional<PrefValue> value(const QString& key) const override;
    bool setValue(const QString& key, const PrefValue& value) override;
    bool remove(const QString& key) override;
    bool clear() override;
    QStringList keys() const override;
    void reload() override;

private:
    bool save() const;

    QString m_filePath;
    QHash<QString, PrefValue> m_values;
};
