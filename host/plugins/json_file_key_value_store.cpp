#include "host/plugins/json_file_key_value_store.h"

#include "app/utils/wire_json.h"
#include "host/plugins/private_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

using ordered_json = nlohmann::ordered_json;

std::optional<PrefValue> fromJson(const ordered_json& v)
{
    if (v.is_boolean())
        return PrefValue(v.get<bool>());
    if (v.is_number_integer())
        return PrefValue(static_cast<qint64>(v.get<std::int64_t>()));
    if (v.is_number_float())
        return PrefValue(v.get<double>());
    if (v.is_string())
        return PrefValue(QString::fromStdString(v.get<std::string>()));
    if (v.is_array()) {
        QStringList list;
        for (const auto& item : v) {
            if (!item.is_string())
                return std::nullopt;
            list << QString::fromStdString(item.get<std::string>());
        }
        return PrefValue(list);
    }
    return std::nullopt;
}

ordered_json toJson(const PrefValue& value)
{
    return std::visit(
        [](const auto& v) -> ordered_json {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, QString>) {
                return v.toStdString();
            } else if constexpr (std::is_same_v<T, QStringList>) {
                ordered_json array = ordered_json::array();
                for (const QString& s : v)
                    array.push_back(s.toStdString());
                return array;
            } else if constexpr (std::is_same_v<T, qint64>) {
                return static_cast<std::int64_t>(v);
            } else {
                return v;
            }
        },
        value);
}

} // namespace

JsonFileKeyValueStore::JsonFileKeyValueStore(QString filePath, QObject* parent)
    : KeyValueStore(QString::fromLatin1(kChannel), parent)
    , m_filePath(std::move(filePath))
{
    if (m_filePath.isEmpty())
        m_filePath = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) + QStringLiteral("/preferences.json");
    reload();
}

void JsonFileKeyValueStore::reload()
{
    m_values.clear();
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const ordered_json doc = WireJson::tryParse(file.readAll()).value_or(ordered_json());
    file.close();
    if (!doc.is_object()) {
        // Kept aside rather than overwritten by the next write: what it held may still be saved.
        const QString kept = m_filePath + QStringLiteral(".corrupt");
        QFile::remove(kept);
        if (!QFile::rename(m_filePath, kept))
            QFile::copy(m_filePath, kept);
        qWarning() << "[Preferences] unreadable store, kept as" << kept << "and starting empty";
        return;
    }
    for (const auto& [key, v] : doc.items()) {
        if (auto value = fromJson(v))
            m_values.insert(QString::fromStdString(key), *value);
    }
}

std::optional<PrefValue> JsonFileKeyValueStore::value(const QString& key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.constEnd())
        return std::nullopt;
    return *it;
}

bool JsonFileKeyValueStore::setValue(const QString& key, const PrefValue& value)
{
    m_values.insert(key, value);
    return save();
}

bool JsonFileKeyValueStore::remove(const QString& key)
{
    if (!m_values.remove(key))
        return true;
    return save();
}

bool JsonFileKeyValueStore::clear()
{
    m_values.clear();
    return save();
}

QStringList JsonFileKeyValueStore::keys() const
{
    return m_values.keys();
}

bool JsonFileKeyValueStore::save() const
{
    PrivateFiles::ensureFolder(QFileInfo(m_filePath).absolutePath());
    ordered_json doc = ordered_json::object();
    QStringList sorted = m_values.keys();
    sorted.sort();
    for (const QString& key : sorted)
        doc[key.toStdString()] = toJson(m_values.value(key));

    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "[Preferences] cannot write" << m_filePath << file.errorString();
        return false;
    }
    if (!PrivateFiles::restrict(file)) {
        qWarning() << "[Preferences] cannot make the store private" << m_filePath << file.errorString();
        file.cancelWriting();
        return false;
    }
    const std::string text = doc.dump(1);
    file.write(text.data(), static_cast<qint64>(text.size()));
    if (!file.commit()) {
        qWarning() << "[Preferences] cannot commit" << m_filePath << file.errorString();
        return false;
    }
    return true;
}
