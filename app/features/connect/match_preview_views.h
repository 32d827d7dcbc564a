#pragma once

#include "app/features/connect/match_preview_texts.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>

class AnimationController;
class MatchmakingWaitingController;
class PreviewCardButton;
class QLabel;
class QPushButton;
class QSpacerItem;

// The partner's photo of a match, blurred once when it arrives (at a quarter of its size, which
// looks the same under a strong blur and costs a sixteenth), and kept scaled to cover the view.
class BlurredMatchPhoto {
public:
    // Loads address (may be empty) and calls ready on the GUI thread once it is blurred; a failed
    // or missing photo leaves it empty.
    void load(const QString& address, double sigma, QObject* context, std::function<void()> ready);
    bool isEmpty() const { return m_blurred.isNull(); }
    // The photo covering size, cached for the last size asked.
    const QPixmap& cover(const QSize& size);

private:
    QImage m_blurred;
    QPixmap m_cover;
};

// The solo preview: the partner's blurred photo with the countdown's border and edge glow, the
// name pill and its countdown chip at the top, and at the bottom the partner's acceptance, the
// intent and the Skip, Peep and Accept cards. The partner's peep video, while it runs, lies over
// the photo and under everything else.
class SoloPreviewView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> skip;
        // None while this desktop has no peep: the card is drawn off.
        std::function<void()> peep {};
        std::function<void()> accept;
    };
    SoloPreviewView(MatchmakingWaitingController& controller, Actions actions, QWidget* parent = nullptr);
    // Hands the peep video back to the screen that lent it.
    ~SoloPreviewView() override;

    // Reads the controller's state again.
    void refresh();
    // Takes video (the partner's peep video) between the photo and the overlays, filling the view.
    void holdPeepVideo(QWidget* video);
    // The layer of glow, border, name and pills above the photo and the peep video.
    QWidget* overlay() const { return m_overlay; }

    QString displayText() const { return m_displayText; }
    // The chip's text ("6s"), empty when none is drawn, and its tone.
    QString chipText() const;
    MatchPreviewTexts::ChipTone chipTone() const;
    QString intentText() const;
    bool partnerAcceptedShown() const { return m_partnerAccepted; }
    PreviewCardButton* skipButton() const { return m_skip; }
    PreviewCardButton* peepButton() const { return m_peep; }
    PreviewCardButton* acceptButton() const { return m_accept; }
    AnimationController* countdown() const { return m_countdown; }
    bool hasPhoto() const { return !m_photo.isEmpty(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void paintOverlay(QPainter& painter);
    void paintTopRow(QPainter& painter, double entrance, double scale);
    void paintBottomPills(QPainter& painter);

    MatchmakingWaitingController& m_controller;
    QWidget* m_overlay = nullptr;
    QPointer<QWidget> m_peepVideo;
    BlurredMatchPhoto m_photo;
    AnimationController* m_entrance = nullptr;
    AnimationController* m_countdown = nullptr;
    QString m_displayText;
    MatchPreviewTexts::IntentInfo m_intent;
    int m_secondsLeft = 0;
    bool m_partnerAccepted = false;
    PreviewCardButton* m_skip = nullptr;
    PreviewCardButton* m_peep = nullptr;
    PreviewCardButton* m_accept = nullptr;
    QWidget* m_cards = nullptr;
};

// The group preview of a party: "Group Match Found!", the group's disc, its size and kind, and a
// decline and an accept button; a corner cross declines too, and a make-friends party shows its
// countdown chip. In a short window the disc, the buttons and the gaps shrink together, so the
// whole column fits.
class GroupPreviewView : public QWidget {
    Q_OBJECT
public:
    GroupPreviewView(MatchmakingWaitingController& controller, std::function<void()> decline,
        std::function<void()> accept, QWidget* parent = nullptr);

    void refresh();

    QLabel* sizeLabel() const { return m_size; }
    QLabel* kindLabel() const { return m_kind; }
    QLabel* chip() const { return m_chip; }
    QPushButton* declineButton() const { return m_decline; }
    QPushButton* acceptButton() const { return m_accept; }
    QPushButton* cornerButton() const { return m_corner; }
    QWidget* disc() const { return m_disc; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Sizes the disc, the buttons and the gaps to the height the view has.
    void fitHeight();

    MatchmakingWaitingController& m_controller;
    QLabel* m_title = nullptr;
    QWidget* m_disc = nullptr;
    QList<QSpacerItem*> m_gaps;
    QLabel* m_size = nullptr;
    QLabel* m_kind = nullptr;
    QLabel* m_chip = nullptr;
    QPushButton* m_decline = nullptr;
    QPushButton* m_accept = nullptr;
    QPushButton* m_corner = nullptr;
    QWidget* m_column = nullptr;
    AnimationController* m_entrance = nullptr;
};
