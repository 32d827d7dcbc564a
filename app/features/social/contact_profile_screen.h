#pragma once

#include "app/features/social/contact_entry.h"
#include "app/features/social/contact_style.h"

#include <QImage>
#include <QWidget>

#include <QCoro/QCoroTask>

class AnimationController;
class DmIconButton;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;

// One contact: photo, name, "Message" and "Video Call", a favourite star, the about text and the
// rows "Block Contact" and "Remove Contact". The favourite is written into the caller's entry
// and nowhere else; a block or removal that went through closes the screen.
class ContactProfileScreen : public QWidget {
    Q_OBJECT
public:
    // Blocking and removing give up after this long.
    static constexpr qint64 kRequestTimeoutMs = 30'000;
    static constexpr qint64 kCannotCallSnackBarMs = 4'000;

    explicit ContactProfileScreen(ContactEntry contact, QWidget* parent = nullptr);

    const ContactEntry& contact() const { return m_contact; }
    bool isFavorite() const { return m_isFavorite; }
    QWidget* content() const { return m_content; }

    void toggleFavorite();
    void openChat();
    void startVideoCall();
    QCoro::Task<> removeContact();
    QCoro::Task<> blockContact();
    // The picture over a dark barrier; a tap anywhere closes it.
    void showPicture();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSnackBar(const QString& message, bool failure, qint64 durationMs = 4'000);
    void closeScreen();
    void placeContent();

    ContactStyle m_style = ContactStyle::current();
    ContactEntry m_contact;
    bool m_isFavorite = false;
    QImage m_picture;
    QWidget* m_content = nullptr;
    DmIconButton* m_star = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    AnimationController* m_enter = nullptr;
    bool m_entered = false;
};
