#pragma once

#include "app/features/connect/party_lobby_style.h"

#include <QWidget>

// The leader's sheet for one member: a drag handle, the member's name and one row, "Mute" (a
// crossed-out microphone, red) or "Unmute" (a microphone, green) as the member stood when the sheet
// opened. A tap on the row closes the sheet's route with what the row said: true to mute, false to
// unmute (a dismissed sheet gives no value).
class PartyMemberSheet : public QWidget {
    Q_OBJECT
public:
    PartyMemberSheet(QString memberName, bool muted, QWidget* parent = nullptr);

    QString actionText() const { return m_muted ? QStringLiteral("Unmute") : QStringLiteral("Mute"); }
    // The row's action: mute when it reads "Mute".
    bool mutes() const { return !m_muted; }
    void choose();
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRectF rowRect() const;

    QString m_name;
    bool m_muted;
    PartyLobbyStyle m_style;
};
