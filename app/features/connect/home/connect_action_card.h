#pragma once

#include <QWidget>

#include <functional>

class AnimationController;
class CircularProgressIndicator;

// A way to match on frosted glass: emoji, title, subtitle and a chevron. While busy (a search is
// starting) it ignores taps, fades to 60 % over 200 ms and shows a small spinner for its emoji.
class ConnectActionCard : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kFadeMs = 200;

    ConnectActionCard(
        QString emoji, QString title, QString subtitle, std::function<void()> onTap, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    // Current opacity (1, or down to 0.6 while busy).
    double opacity() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_emoji;
    QString m_title;
    QString m_subtitle;
    std::function<void()> m_onTap;
    bool m_busy = false;
    AnimationController* m_fade;
    CircularProgressIndicator* m_spinner;
};
