#pragma once

#include "app/features/connect/party_lobby_style.h"

#include <QWidget>

#include <QCoro/QCoroTask>

class QAbstractButton;

// Asks before leaving a party: a member is asked "Leave Party?", the leader of others "Disband
// Party?". A rounded card over a half-dark barrier that blurs the lobby behind it; anything but the
// red button keeps the user in.
class PartyLeaveDialog : public QWidget {
    Q_OBJECT
public:
    explicit PartyLeaveDialog(bool disband, QWidget* parent = nullptr);

    // Shows the dialog on the navigator of context; true only for the red button.
    static QCoro::Task<bool> ask(QWidget* context, bool disband);

    QString title() const;
    QString message() const;
    QAbstractButton* cancelButton() const { return m_cancel; }
    QAbstractButton* confirmButton() const { return m_confirm; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void answer(bool confirmed);

    bool m_disband;
    PartyLobbyStyle m_style;
    QAbstractButton* m_cancel = nullptr;
    QAbstractButton* m_confirm = nullptr;
};
