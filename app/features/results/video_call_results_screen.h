#pragma once

#include "app/features/results/video_session_result.h"

#include <QPointer>
#include <QWidget>

class ConversationReflectionCard;
class QScrollArea;
class QVBoxLayout;
class VideoCallResultsController;
struct ClipItem;

// The page a user sees right after a call with a matched stranger: the headline, the friend
// control, the ways on, the reflection card, the insights as they arrive and the call's facts.
// A view of its controller; the room that ran the call replaces itself with it.
class VideoCallResultsScreen : public QWidget {
    Q_OBJECT
public:
    explicit VideoCallResultsScreen(VideoSessionResult result, QWidget* parent = nullptr);

    const VideoSessionResult result;

    VideoCallResultsController* controller() const { return m_controller; }
    ConversationReflectionCard* reflectionCard() const { return m_reflection; }
    // The highlights picker while it is open.
    QWidget* highlightsPicker() const { return m_picker; }
    void showHighlightsPicker();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void render();
    QWidget* buildHero();
    QWidget* buildActionButtons();
    QWidget* buildInsightsArea();
    QWidget* buildSessionCard();
    QWidget* buildPickerSheet();
    void close(const QVariant& value = {});
    void replaceSection(QWidget*& section, QWidget* next);

    VideoCallResultsController* m_controller;
    QScrollArea* m_scroll;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_actions = nullptr;
    QWidget* m_insights = nullptr;
    ConversationReflectionCard* m_reflection = nullptr;
    QPointer<QWidget> m_picker;
};
