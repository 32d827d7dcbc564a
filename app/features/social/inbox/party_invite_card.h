#pragma once

#include "app/features/social/inbox/party_invites_controller.h"

#include <QWidget>

#include <functional>

class FilledButton;

// One invitation: the intent's emoji and label, who sent it and when; the member chip, the
// party's status badge, and "Join", "Sent" or "Expired" at the end.
class PartyInviteCard : public QWidget {
    Q_OBJECT
public:
    PartyInviteCard(PartyInviteItem item, bool joining, std::function<void()> onJoin, QWidget* parent = nullptr);

    const PartyInviteItem& item() const { return m_item; }
    // Shown only for a received invite to a party in its lobby.
    FilledButton* joinButton() const { return m_join; }
    // "Sent", "Expired" or empty: the note in place of the button.
    QString endNote() const;
    QString fromLine() const;
    QString timeText() const;
    QString chipText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PartyInviteItem m_item;
    FilledButton* m_join = nullptr;
};
