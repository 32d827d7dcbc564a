#pragma once

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

// Turns a party's share code into a membership: looks the party up without the session, lets
// the user see what kind of party it is and decide, joins it, and hands over to the lobby. A link
// alone never puts the user into a stranger's party. Nothing is retried.
class PartyJoinByCodeController : public QObject {
    Q_OBJECT
public:
    // Looking the party up, waiting for the user's word, joining, or stopped on an error.
    enum class Phase { lookingUp, confirming, joining, failed };
    Q_ENUM(Phase)

    explicit PartyJoinByCodeController(QString shareCode, QObject* parent = nullptr);

    const QString& shareCode() const { return m_shareCode; }
    Phase phase() const { return m_phase; }
    bool isLoading() const { return m_phase == Phase::lookingUp || m_phase == Phase::joining; }
    const QString& errorText() const { return m_errorText; }
    // The party found: its id and kind ("make_friends" when the lookup names none).
    const QString& partyId() const { return m_partyId; }
    const QString& intent() const { return m_intent; }

    // Reads the session and looks the code up.
    QCoro::Task<> start();
    // Reads the session and asks about a party already looked up (a link kept over a sign-in).
    QCoro::Task<> startWithParty(QString partyId, QString intent);
    // Stands in the given phase with a party of intent or an error, asking nothing (previews).
    void showPreview(Phase phase, QString intent, QString errorText = {});
    // "Join Party": joins and, when that worked, asks for the lobby.
    QCoro::Task<> join();

signals:
    void changed();
    // The lobby of the joined party replaces the screen; it joins once more itself.
    void lobbyRequested(const QString& intent, const QString& partyId);

private:
    // Reads the session's token; false, with the error shown, when there is none (or the
    // controller went meanwhile).
    QCoro::Task<bool> takeToken();
    void fail(const QString& text);

    QString m_shareCode;
    QString m_token;
    Phase m_phase = Phase::lookingUp;
    QString m_errorText;
    QString m_partyId;
    QString m_intent;
};
