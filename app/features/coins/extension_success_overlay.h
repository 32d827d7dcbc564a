#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AnimationController;

// Laid over a call that has just been extended: a dimmed screen with a white card that confirms
// the extension and says the call resumes. It takes no input: taps and drags reach the call
// below. The room removes it; it has no timer of its own.
class ExtensionSuccessOverlay : public QWidget {
    Q_OBJECT
public:
    ExtensionSuccessOverlay(QString message, bool isUnlimited, QWidget* parent = nullptr);
    // Brings a room's overlay to the room's state: made over parent while shown, told a newer
    // extension's text while it stays, removed when no longer shown.
    static void follow(QPointer<ExtensionSuccessOverlay>& overlay, bool shown, const QString& message, bool isUnlimited,
        QWidget* parent);

    const QString& message() const { return m_message; }
    bool isUnlimited() const { return m_isUnlimited; }
    // A later extension while this one shows: its text, without a second entrance.
    void setMessage(const QString& message, bool isUnlimited);

    QString subtitle() const;
    double opacity() const;
    double cardScale() const;
    double discScale() const;
    // The card, in the overlay's coordinates, at full size.
    QRectF cardRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString m_message;
    bool m_isUnlimited;
    AnimationController* m_fade;
    AnimationController* m_card;
    AnimationController* m_disc;
};
