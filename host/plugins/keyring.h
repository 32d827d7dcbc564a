#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// One service's entries of a system keyring. Each call reaches the keyring afresh.
class Keyring {
public:
    enum class Outcome {
        done,
        notFound,
        // No keyring answers on this desktop (no Secret Service, or it failed to answer).
        unavailable,
        // The keyring answered with an error (access refused, a locked collection, ...).
        failed,
    };
    struct Answer {
        Outcome outcome = Outcome::failed;
        std::optional<QString> value;
        QString error;
    };

    virtual ~Keyring() = default;
    virtual QCoro::Task<Answer> read(QString key) = 0;
    virtual QCoro::Task<Answer> write(QString key, QString value) = 0;
    virtual QCoro::Task<Answer> remove(QString key) = 0;
};

// The desktop's Secret Service, through qtkeychain.
class QtKeychainKeyring final : public Keyring {
public:
    explicit QtKeychainKeyring(QString serviceName);

    QCoro::Task<Answer> read(QString key) override;
    QCoro::Task<Answer> write(QString key, QString value) override;
    QCoro::Task<Answer> remove(QString key) override;

private:
    QString m_serviceName;
};
