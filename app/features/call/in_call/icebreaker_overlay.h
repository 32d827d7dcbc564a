#pragma once

#include <QPointF>
#include <QWidget>

#include <optional>

class AnimationController;
class IcebreakerFeature;

// The icebreaker deck over the call: a header that is also the drag handle (with the title and a
// close button), a horizontal pager of cards, the chevrons with the page dots, and "Shuffle". The
// pager reports every page it passes to the feature, also while it glides.
class IcebreakerOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPagerHeight = 200;
    static constexpr qint64 kStepMs = 300;
    static constexpr qint64 kShuffleMs = 400;

    explicit IcebreakerOverlay(IcebreakerFeature& feature, QWidget* parent = nullptr);

    // The page in front now (fractional while gliding).
    double position() const { return m_position; }
    // Brings page to the front at once; what the room does after opening or a partner's move.
    void jumpTo(int page);
    // Glides to page over durationMs (ease-in-out).
    void animateTo(int page, qint64 durationMs);
    // The room's shuffle handler: the feature picks, the pager glides there.
    void shuffle();

    QSize sizeHint() const override;
    // Where the close button sits in the deck.
    QRectF closeRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum class Part { none, header, close, pager, previous, next, shuffle };
    Part partAt(const QPointF& at) const;
    QRectF headerRect() const;
    QRectF pagerRect() const;
    QRectF previousRect() const;
    QRectF nextRect() const;
    QRectF dotsRect() const;
    QRectF shuffleRect() const;
    void setPosition(double position);

    IcebreakerFeature& m_feature;
    double m_position = 0;
    int m_reported = 0;
    double m_from = 0;
    double m_to = 0;
    AnimationController* m_glide;
    Part m_pressed = Part::none;
    std::optional<QPointF> m_lastDrag;
    double m_swipe = 0;
};
