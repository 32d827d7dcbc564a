#pragma once

#include <QImage>
#include <QWidget>

#include <functional>

class AnimationController;
class FilledButton;
class MatchmakingWaitingController;
class QLabel;

// The wait for the partner after accepting: the partner's avatar, the headline, three pulsing
// dots and a Cancel pill. A running peep (the user's, or the partner's video) turns it amber.
class PartnerWaitingView : public QWidget {
    Q_OBJECT
public:
    struct Peep {
        // The user peeps (and the peep's meeting runs).
        bool peeped = false;
        // The partner's peep video is shown (and the meeting runs).
        bool partnerShown = false;
    };
    PartnerWaitingView(
        MatchmakingWaitingController& controller, Peep peep, std::function<void()> cancel, QWidget* parent = nullptr);

    QLabel* headline() const { return m_headline; }
    QLabel* peepLine() const { return m_peepLine; }
    FilledButton* cancelButton() const { return m_cancel; }
    // The shimmer that moves the dots.
    AnimationController* shimmer() const { return m_shimmer; }

protected:
    // The partner's peep video, behind the view, is veiled.
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_veiled = false;
    QLabel* m_headline = nullptr;
    QLabel* m_peepLine = nullptr;
    FilledButton* m_cancel = nullptr;
    AnimationController* m_shimmer = nullptr;
};

// The match found while the photo reveal runs and the call opens: the partner's card clearing
// from a blur, the name pill across its top and "Connecting with ...". A party's match, which
// opens nothing on this desktop, says so under the card with a way back.
class MatchFoundView : public QWidget {
    Q_OBJECT
public:
    MatchFoundView(MatchmakingWaitingController& controller, std::function<void()> goBack, QWidget* parent = nullptr);

    QString displayText() const { return m_displayText; }
    QLabel* connecting() const { return m_connecting; }
    QLabel* notice() const { return m_notice; }
    FilledButton* goBackButton() const { return m_goBack; }
    AnimationController* reveal() const { return m_reveal; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF cardRect() const;
    // The photo at the reveal's blur, made again only when the blur changed by a visible step.
    const QImage& revealed(double r);

    QString m_displayText;
    QImage m_small;
    QImage m_full;
    QImage m_blurredAt;
    int m_blurStep = -1;
    QLabel* m_connecting = nullptr;
    QLabel* m_notice = nullptr;
    FilledButton* m_goBack = nullptr;
    AnimationController* m_reveal = nullptr;
};

// The wait for the rest of a party: the group's disc, a bar of those who accepted, the count, the
// rule and a Cancel pill.
class PartyWaitingView : public QWidget {
    Q_OBJECT
public:
    PartyWaitingView(MatchmakingWaitingController& controller, std::function<void()> cancel, QWidget* parent = nullptr);

    void refresh();

    double progress() const { return m_progress; }
    QLabel* countLabel() const { return m_count; }
    QLabel* ruleLabel() const { return m_rule; }
    FilledButton* cancelButton() const { return m_cancel; }

private:
    MatchmakingWaitingController& m_controller;
    QWidget* m_bar = nullptr;
    double m_progress = 0.0;
    QLabel* m_count = nullptr;
    QLabel* m_rule = nullptr;
    FilledButton* m_cancel = nullptr;
};
