/*
 * Shows the photo consent state on a camera button and floats an approve/deny prompt above it. The
 * button keeps no logic of its own: taps go out through callbacks, and setState brings the new
 * state back in, changing the icon and creating or removing the prompt. The prompt is a sibling of
 * the button, not its child, so the button has to place it, move it and delete it itself.
 */
#include "app/features/call/in_call/photo_button.h"

#include "app/features/call/in_call/in_call_icons.h"
#include "app/features/call/in_call/in_call_style.h"
#include "app/features/call/in_call/photo_feature.h"
#include "app/features/call/views/utility_button.h"
#include "packages/core/haptics/haptic_feedback.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kPromptCircle = 32;
constexpr int kCircleGap = 8;
constexpr int kPromptAbove = 60;
constexpr int kPromptBeyond = 10;

// Two round buttons, approve and deny, with "Approve photos?" under them.
class PhotoPrompt final : public QWidget {
public:
    PhotoPrompt(std::function<void()> onApprove, std::function<void()> onDeny, QWidget* parent)
        : QWidget(parent)
        , m_onApprove(std::move(onApprove))
        , m_onDeny(std::move(onDeny))
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(QStringLiteral("Approve photos?"));
    }

    // Drawing and hit testing share these two rectangles. In a 112 px wide prompt, approve spans x
    // 20 to 52 and deny 60 to 92, leaving the 8 px gap centred.
    QRectF approveRect() const
    {
        return QRectF(width() / 2.0 - kCircleGap / 2.0 - kPromptCircle, 0, kPromptCircle, kPromptCircle);
    }
    QRectF denyRect() const { return QRectF(width() / 2.0 + kCircleGap / 2.0, 0, kPromptCircle, kPromptCircle); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const InCallStyle& style = InCallStyle::standard();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(style.approve);
        painter.drawEllipse(approveRect());
        painter.setBrush(style.deny);
        painter.drawEllipse(denyRect());
        // Centres an 18 px icon in the 32 px circle: (32 - 18) / 2 = 7.
        const QPointF inset(7, 7);
        InCallIcons::paint(
            painter, QRectF(approveRect().topLeft() + inset, QSizeF(18, 18)), InCallIcon::check, style.white);
        InCallIcons::paint(
            painter, QRectF(denyRect().topLeft() + inset, QSizeF(18, 18)), InCallIcon::close, style.white);
        painter.setFont(style.prompt.font());
        painter.setPen(style.prompt.color);
        painter.drawText(QRectF(0, kPromptCircle + 4, width(), height() - kPromptCircle - 4),
            Qt::AlignHCenter | Qt::AlignTop, QStringLiteral("Approve photos?"));
    }
    // The test uses the square around each circle, so its corners count as hits, while a release
    // on the text does nothing.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const QPointF at = event->position();
        if (approveRect().contains(at) && m_onApprove)
            m_onApprove();
        else if (denyRect().contains(at) && m_onDeny)
            m_onDeny();
    }

private:
    std::function<void()> m_onApprove;
    std::function<void()> m_onDeny;
};

} // namespace

PhotoButton::PhotoButton(State state, std::function<void()> onTap, std::function<void()> onApprove,
    std::function<void()> onDeny, QWidget* parent)
    : QWidget(parent)
    , m_onApprove(std::move(onApprove))
    , m_onDeny(std::move(onDeny))
    , m_button(new UtilityButton(
          CallIcon::camera_alt_outlined, state.isApproved,
          [onTap = std::move(onTap)] {
              HapticFeedback::lightImpact();
              if (onTap)
                  onTap();
          },
          {}, this))
{
    setFixedSize(m_button->size());
    setAttribute(Qt::WA_TranslucentBackground);
    setState(state);
}

// The lambdas hold a plain pointer, so the feature must outlive the button. The state is read
// once; later changes reach the button only through setState.
PhotoButton* PhotoButton::forFeature(PhotoFeature& feature)
{
    PhotoFeature* photo = &feature;
    return new PhotoButton(
        { .isApproved = photo->photosApproved(),
            .isRequestPending = photo->isRequestPending(),
            .hasIncomingRequest = photo->hasIncomingRequest(),
            .isCountingDown = photo->isCountingDown() },
        [photo] { photo->onPhotoButtonTap(); }, [photo] { photo->approvePhotoRequest(); },
        [photo] { photo->denyPhotoRequest(); });
}

// The parent may have deleted the prompt already. The QPointer is null by then, and deleting null
// does nothing.
PhotoButton::~PhotoButton()
{
    delete m_prompt;
}

void PhotoButton::setState(State state)
{
    m_state = state;
    m_button->setIcon(state.isCountingDown ? CallIcon::timer : CallIcon::camera_alt_outlined);
    // Active only once photos are approved; the orange of a request still out shows only in the
    // active style, so it marks an approved user's own request that waits for its answer.
    m_button->setActive(state.isApproved);
    m_button->setActiveIconColor(
        state.isRequestPending ? std::optional<QColor>(InCallStyle::standard().pendingIcon) : std::nullopt);
    // A prompt that is already up is kept, so repeated calls never stack a second one. A button
    // without a parent gets none until setState runs again after it has been given one.
    if (state.hasIncomingRequest && !m_prompt && parentWidget()) {
        m_prompt = new PhotoPrompt(m_onApprove, m_onDeny, parentWidget());
        placePrompt();
        m_prompt->show();
        m_prompt->raise();
    } else if (!state.hasIncomingRequest && m_prompt) {
        // Deferred, because this call can come from the prompt's own mouse handler by way of
        // onApprove or onDeny; deleting it at once would destroy the object whose method is still
        // running.
        m_prompt->deleteLater();
        m_prompt = nullptr;
    }
}

void PhotoButton::placePrompt()
{
    if (!m_prompt)
        return;
    // Its bottom edge 60 above the button's bottom, 10 wider than the button on each side.
    const QRect circle = m_button->circleRect().toAlignedRect().translated(geometry().topLeft());
    // The minimum is 2 * 32 + 8 + 40 = 112, leaving room for both circles and the text. A 48 px
    // button gives only 48 + 20 = 68, so 112 wins.
    const int width = std::max(circle.width() + 2 * kPromptBeyond, 2 * kPromptCircle + kCircleGap + 40);
    const int height = kPromptCircle + 4 + 16;
    // QRect::bottom() is the last row inside, hence the + 1. For a 48 px circle with its top at
    // 100, the prompt ends at 148 - 60 = 88 and, being 52 high, starts at 36.
    m_prompt->setGeometry(circle.center().x() - width / 2, circle.bottom() + 1 - kPromptAbove - height, width, height);
}

// As a sibling, the prompt does not follow the button by itself.
void PhotoButton::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    placePrompt();
}

void PhotoButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placePrompt();
}
