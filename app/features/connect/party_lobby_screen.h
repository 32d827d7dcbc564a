#pragma once

#include "app/features/connect/party_lobby_controller.h"

#include <QList>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

class FilledButton;
class PartyEmptyAvatar;
class PartyMemberAvatar;
class PartyMemberGrid;
class PartySheetButton;
class QLabel;
class QScrollArea;

// The screen on which a party gathers: its members with their microphones, the lobby's voices,
// the leader's start, mute and invitations. Without a party id it creates a party with the
// intent; with one it joins that party. A matched party hands over to the waiting screen.
class PartyLobbyScreen : public QWidget {
    Q_OBJECT
public:
    explicit PartyLobbyScreen(QString intent, std::optional<QString> partyId = std::nullopt, QWidget* parent = nullptr);
    // The poll and the lobby's voices stop with the screen; the party is not left.
    ~PartyLobbyScreen() override;

    const QString intent;
    const std::optional<QString> partyId;

    PartyLobbyController* controller() const { return m_controller; }
    // Shows a lobby as it stands, asking the backend nothing (previews).
    void showPreview(const PartyLobbyController::Preview& preview);

    QList<PartyMemberAvatar*> memberAvatars() const;
    QList<PartyEmptyAvatar*> emptyAvatars() const;
    QWidget* inviteButton() const;
    QWidget* microphoneButton() const;
    FilledButton* startButton() const { return m_start; }
    QString countText() const;
    // "loading", "searching", "leader" (the start button) or "waiting".
    QString actionsView() const;
    bool showsEmptyState() const;

    // The back arrow.
    QCoro::Task<> leaveParty();
    void showInviteSheet();
    void showMemberOptions(int index);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    void renderMembers();
    void close();
    // Closes the sheets and dialogs open over the lobby.
    void closeSheets();
    void openWaitingScreen(const MatchmakingWaitingOptions& options);
    void showSnackBar(const QString& message, qint64 durationMs);
    QCoro::Task<> askAndToggleMute(QString memberUserId, QString name, bool muted);

    PartyLobbyController* m_controller;
    bool m_started = false;
    QWidget* m_loading = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QScrollArea* m_scroll = nullptr;
    PartyMemberGrid* m_grid = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_searching = nullptr;
    QWidget* m_actions = nullptr;
    PartySheetButton* m_microphone = nullptr;
    PartySheetButton* m_invite = nullptr;
    FilledButton* m_start = nullptr;
    QLabel* m_waiting = nullptr;
};
