#pragma once

#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class AnimationController;
class ChatHistoryTab;
class QStackedLayout;
class QVBoxLayout;
class SessionContentCard;
class SessionErrorCard;
class SessionGraphState;
class SessionStatCard;
class SessionTabBar;
class StyledText;

// The details of one past companion chat: how long it lasted, its messages' count, the summary
// and takeaways the backend wrote, the mood through the session, and the messages themselves.
class SessionGraphScreen : public QWidget {
    Q_OBJECT
public:
    // sessionTime: seconds since the epoch, 0 when not known (then the overview's start is used).
    SessionGraphScreen(QString sessionId, double sessionTime = 0, std::optional<QString> title = std::nullopt,
        QWidget* parent = nullptr);
    ~SessionGraphScreen() override;

    const QString sessionId;
    const std::optional<QString> title;

    SessionGraphState& state() const { return *m_state; }
    SessionTabBar* tabs() const { return m_tabs; }
    SessionContentCard* summaryCard() const { return m_summary; }
    SessionContentCard* takeawaysCard() const { return m_takeaways; }
    // The Messages tab once it has been shown.
    ChatHistoryTab* historyTab() const { return m_history; }
    QString durationText() const;
    QString messagesText() const;
    // The header's time and date, empty without a session time.
    QString headerTime() const;
    QString headerDate() const;
    bool hasMoodCard() const;
    // Why the overview could not be had, as shown; empty when the overview shows.
    QString errorShown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void refresh();
    void goBack();
    void showTab(int index);
    void placeBody();

    SessionGraphState* m_state = nullptr;
    bool m_started = false;
    QWidget* m_body = nullptr;
    double m_slide = 0.0;
    AnimationController* m_entry = nullptr;
    SessionTabBar* m_tabs = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_overviewPage = nullptr;
    ChatHistoryTab* m_history = nullptr;
    StyledText* m_time = nullptr;
    StyledText* m_date = nullptr;
    SessionErrorCard* m_error = nullptr;
    SessionStatCard* m_duration = nullptr;
    SessionStatCard* m_messages = nullptr;
    SessionContentCard* m_summary = nullptr;
    SessionContentCard* m_takeaways = nullptr;
    QVBoxLayout* m_moodSlot = nullptr;
    QWidget* m_mood = nullptr;
    QList<QPointF> m_moodPoints;
    bool m_moodBuilt = false;
};
