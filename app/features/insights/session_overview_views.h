#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QDateTime>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AnimationController;
class CircularProgressIndicator;
class FilledButton;
class RoundIconButton;
class SafeMarkdownView;
class StyledText;

// Two tabs side by side with an underline under the selected one.
class SessionTabBar : public QWidget {
    Q_OBJECT
public:
    SessionTabBar(QStringList labels, QWidget* parent = nullptr);
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList m_labels;
    int m_current = 0;
};

// One figure of the session: an icon, a small upper-case label and the value.
class SessionStatCard : public QWidget {
    Q_OBJECT
public:
    SessionStatCard(MaterialIcon icon, const QString& label, QWidget* parent = nullptr);
    void setValue(const QString& value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledText* m_value = nullptr;
};

// In place of the figures and cards when the overview could not be had (the backend does not
// know the session, or could not be reached): why, in the backend's words.
class SessionErrorCard : public QWidget {
    Q_OBJECT
public:
    explicit SessionErrorCard(QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StyledText* m_message = nullptr;
};

// A card of the overview with its icon badge, title and refresh button, holding either Markdown
// text (folded to a height when long, with "Show more") or the waiting content with its button.
class SessionContentCard : public QWidget {
    Q_OBJECT
public:
    struct Content {
        // None: the waiting content.
        std::optional<QString> markdown;
        bool isLong = false;
        bool expanded = false;
        bool refreshing = false;
        std::optional<QDateTime> lastRefreshRequestedAt;
    };

    SessionContentCard(MaterialIcon icon, const QString& title, const QString& waitingText,
        const QString& waitingButton, int collapsedHeight, QWidget* parent = nullptr);

    void setContent(const Content& content);
    // Either refresh button and the waiting button.
    void setOnRefresh(std::function<void()> onRefresh) { m_onRefresh = std::move(onRefresh); }
    void setOnToggle(std::function<void()> onToggle) { m_onToggle = std::move(onToggle); }

    bool showsWaiting() const;
    QString shownText() const;
    // "Show more", "Show less" or empty.
    QString toggleText() const;
    int textHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeTextHeight(bool animate);

    std::function<void()> m_onRefresh;
    std::function<void()> m_onToggle;
    int m_collapsedHeight;
    Content m_content;
    RoundIconButton* m_refresh = nullptr;
    CircularProgressIndicator* m_refreshSpinner = nullptr;
    QWidget* m_textPage = nullptr;
    SafeMarkdownView* m_text = nullptr;
    StyledText* m_toggle = nullptr;
    MaterialIconView* m_toggleIcon = nullptr;
    QWidget* m_toggleRow = nullptr;
    QWidget* m_waitingPage = nullptr;
    FilledButton* m_waitingButton = nullptr;
    QString m_waitingButtonLabel;
    StyledText* m_lastGenerated = nullptr;
    AnimationController* m_heightAnimation = nullptr;
    int m_fromHeight = 0;
    int m_toHeight = 0;
};
