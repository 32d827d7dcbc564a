#pragma once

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

    const QString message;
    const bool isUnlimited;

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
    AnimationController* m_fade;
    AnimationController* m_card;
    AnimationController* m_disc;
};
