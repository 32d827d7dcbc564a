#pragma once

#include "app/features/chat/chat_home_style.h"
#include "packages/core/clock/clock.h"

#include <QWidget>

class AnimationController;

// The cover shown while a session is made ready: a spinner in a pale-blue disc, "Getting your
// Session Ready" and "Please wait" with dots that cycle every 500 ms. It fades in over 500 ms and
// out over 300 ms; its content fades in over 800 ms.
class ChatSessionLoadingOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kFadeInMs = 500;
    static constexpr qint64 kFadeOutMs = 300;
    static constexpr qint64 kContentFadeMs = 800;
    static constexpr qint64 kDotTickMs = 500;

    explicit ChatSessionLoadingOverlay(QWidget* parent = nullptr);
    ~ChatSessionLoadingOverlay() override;

    void setShown(bool shown);
    bool isShown() const { return m_shown; }
    // "Please wait" with the dots of the current tick.
    QString waitText() const;
    static QString waitTextFor(int tick);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    ChatHomeStyle m_style;
    AnimationController* m_fade;
    AnimationController* m_content;
    bool m_shown = false;
    int m_tick = 0;
    Clock::TimerId m_timer = 0;
};
