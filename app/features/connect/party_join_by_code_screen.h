#pragma once

#include "app/features/connect/party_join_by_code_controller.h"

#include <QWidget>

class CircularProgressIndicator;
class QAbstractButton;
class QLabel;

// Opens a party's join link: looks the code up, shows what kind of party it is with "Join Party"
// and "Go Back", joins, and hands over to the lobby in its own place. Dark in either palette.
class PartyJoinByCodeScreen : public QWidget {
    Q_OBJECT
public:
    explicit PartyJoinByCodeScreen(QString shareCode, QWidget* parent = nullptr);
    // Asks about a party already looked up (shareCode may be empty).
    PartyJoinByCodeScreen(QString shareCode, QString partyId, QString intent, QWidget* parent = nullptr);

    const QString shareCode;

    PartyJoinByCodeController* controller() const { return m_controller; }
    // Shows a phase without looking anything up (previews).
    void showPreview(PartyJoinByCodeController::Phase phase, const QString& intent, const QString& errorText = {});
    // The text shown under the spinner, the party's kind or the error.
    QString shownText() const;
    QAbstractButton* joinButton() const { return m_join; }
    QAbstractButton* backButton() const { return m_back; }

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void goBack();
    void openLobby(const QString& intent, const QString& partyId);

    PartyJoinByCodeController* m_controller;
    bool m_started = false;
    // A party already looked up: asked about without another look-up.
    QString m_knownPartyId;
    QString m_knownIntent;
    CircularProgressIndicator* m_spinner = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QAbstractButton* m_join = nullptr;
    QAbstractButton* m_back = nullptr;
};
