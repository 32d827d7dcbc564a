#pragma once

#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/rooms/rooms_style.h"

#include <QWidget>

class AnimationController;
class QAbstractButton;
class QLabel;

// The view of a created group: its initial scaling in, its name, "Group created", the invite
// code to copy, "Copy Link", "Share" and "Done".
class CreateRoomCreatedView : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kSuccessMs = 600;

    explicit CreateRoomCreatedView(const RoomsStyle& style, QWidget* parent = nullptr);

    void showRoom(const QString& groupName, const QString& code);
    // Runs the initial's scale-in.
    void celebrate();

    QAbstractButton* codeButton() const { return m_codeButton; }
    QAbstractButton* copyLinkButton() const { return m_copyLink; }
    QAbstractButton* shareButton() const { return m_share; }
    QAbstractButton* doneButton() const { return m_done; }
    QString shownCode() const;
    QString shownName() const;

signals:
    void copyCodeRequested();
    void copyLinkRequested();
    void shareRequested();
    void doneRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class InitialBadge;

    // One of the two equal buttons under the code.
    QAbstractButton* buildActionButton(const QString& text, PartyGlyph glyph);

    RoomsStyle m_style;
    InitialBadge* m_badge;
    QLabel* m_name;
    QLabel* m_code;
    QAbstractButton* m_codeButton;
    QAbstractButton* m_copyLink;
    QAbstractButton* m_share;
    QAbstractButton* m_done;
    AnimationController* m_success;
};
