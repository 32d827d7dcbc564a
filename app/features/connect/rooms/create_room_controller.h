#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// What the create-room screen knows and does without its widgets: the name's checks, the
// creation of a public group room, and the code, link and share text of the room created.
class CreateRoomController : public QObject {
    Q_OBJECT
public:
    // Lengths in UTF-16 units, as the field counts them.
    static constexpr int kMinNameLength = 3;
    static constexpr int kMaxNameLength = 50;
    static constexpr int kCodeLength = 8;

    explicit CreateRoomController(QObject* parent = nullptr);

    bool isCreating() const { return m_creating; }
    const std::optional<QString>& roomCode() const { return m_roomCode; }
    const std::optional<QString>& roomLink() const { return m_roomLink; }
    const std::optional<QString>& roomId() const { return m_roomId; }

    // The refusal of a trimmed name, or an empty text when it may be sent.
    static QString nameProblem(const QString& trimmedName);
    // The code and the public link of a room id.
    static QString codeFor(const QString& roomId);
    static QString linkFor(const QString& roomId);
    static QString shareSubject();
    static QString shareText(const QString& groupName, const QString& link, const QString& code);
    static QString setupUrl();
    static QString learnMoreText();

    // Checks and creates a room of the field's text; nothing while a creation runs.
    QCoro::Task<> create(QString fieldText);
    // Stands as if a room of this id had been created (previews).
    void showCreated(const QString& roomId);

signals:
    void changed();
    void snackBar(const QString& message);
    // A room exists: the success animation runs.
    void created();

private:
    void fail();

    bool m_creating = false;
    std::optional<QString> m_roomCode;
    std::optional<QString> m_roomLink;
    std::optional<QString> m_roomId;
};
