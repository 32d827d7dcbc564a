/*
 * Paints the voice note bar by hand and turns mouse releases into cancel and send signals. Its
 * owner pushes in the elapsed time, level and sending state; the bar keeps no clock and records
 * nothing itself. The rect methods derive the layout from the current size and serve painting, hit
 * testing and partial updates alike, while the spinner is a child widget placed on resize.
 */
#include "app/features/social/dm_recording_bar.h"

#include "app/features/social/dm_glyphs.h"
#include "app/features/social/media/dm_media_rules.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace {

constexpr int kBarPadH = 12;
constexpr int kBarPadV = 8;
constexpr int kDot = 10;
constexpr int kRecordingGap = 10;
constexpr double kMeterBarWidth = 2;
constexpr double kMeterBarSpace = 1.5;

// Measures all ten digits, since in a proportional font their widths differ.
double recordingDigitWidth(const QFontMetricsF& metrics)
{
    double widest = 0;
    for (char digit = '0'; digit <= '9'; ++digit)
        widest = std::max(widest, metrics.horizontalAdvance(QLatin1Char(digit)));
    return widest;
}

} // namespace

DmRecordingBar::DmRecordingBar(QWidget* parent)
    : QWidget(parent)
    , m_style(DmMediaStyle::current())
    , m_spinner(new CircularProgressIndicator(m_style.onAccent, 2, 18, this))
{
    m_spinner->hide();
    setAccessibleName(QStringLiteral("Recording"));
}

QSize DmRecordingBar::sizeHint() const
{
    return { 360, m_style.barButtonSize + 2 * kBarPadV };
}

void DmRecordingBar::setElapsedSeconds(int seconds)
{
    m_seconds = seconds;
    update();
}

// Repaints the meter's area only, as the level can change often while the rest of the bar stays
// the same.
void DmRecordingBar::setLevel(double level)
{
    m_level = level;
    update(meterRect());
}

void DmRecordingBar::setSending(bool sending)
{
    m_sending = sending;
    m_spinner->setVisible(sending);
    update();
}

QString DmRecordingBar::elapsedText() const
{
    return DmMediaRules::formatDuration(m_seconds);
}

// Reserves four digit cells and a colon, as in "12:34", whatever the current time is. The meter
// therefore keeps its place while the seconds count up.
int DmRecordingBar::timeWidth() const
{
    const QFontMetricsF metrics(m_style.elapsed.font());
    return int(std::ceil(4 * recordingDigitWidth(metrics) + metrics.horizontalAdvance(QLatin1Char(':'))));
}

QRect DmRecordingBar::closeRect() const
{
    const int size = m_style.barButtonSize;
    return { kBarPadH, (height() - size) / 2, size, size };
}

QRect DmRecordingBar::sendRect() const
{
    const int size = m_style.barButtonSize;
    return { width() - kBarPadH - size, (height() - size) / 2, size, size };
}

// Takes what is left between the time and the send button. With 44 px buttons, a 360 px bar and 36
// px for the time, left is 56 + 10 + 10 + 8 + 36 + 10 = 130 and right is 304 - 10 = 294, so the
// meter is 164 px wide. A bar that is too narrow gives width 0, not a negative one.
QRect DmRecordingBar::meterRect() const
{
    const int left = closeRect().right() + 1 + kRecordingGap + kDot + 8 + timeWidth() + kRecordingGap;
    const int right = sendRect().left() - kRecordingGap;
    return { left, kBarPadV, std::max(0, right - left), height() - 2 * kBarPadV };
}

void DmRecordingBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QRect send = sendRect();
    // QRect::center() rounds down for even sizes, which the + 1 makes up for. An 18 px spinner in
    // a 44 px button starts at 21 - 9 + 1 = 13 px and leaves 13 px on the other side.
    m_spinner->move(send.center().x() - m_spinner->width() / 2 + 1, send.center().y() - m_spinner->height() / 2 + 1);
}

void DmRecordingBar::paintEvent(QPaintEvent*)
{
    const DmMediaStyle& s = m_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), s.barFill);
    p.setPen(QPen(s.barLine, 1));
    p.drawLine(0, 0, width(), 0);

    const QRect close = closeRect();
    p.setPen(Qt::NoPen);
    p.setBrush(s.closeFill);
    p.drawEllipse(close);
    MaterialIcons::paint(p, QRectF(close).adjusted(12, 12, -12, -12), MaterialIcon::close, s.closeIcon);

    const int dotX = close.right() + 1 + kRecordingGap;
    p.setBrush(s.recordingDot);
    p.drawEllipse(QRectF(dotX, height() / 2.0 - kDot / 2.0, kDot, kDot));
    p.setFont(s.elapsed.font());
    p.setPen(s.elapsed.color);
    // Tabular figures: each digit in a cell of the widest digit, so the time does not jitter.
    const QFontMetricsF metrics(s.elapsed.font());
    const double cell = recordingDigitWidth(metrics);
    // The offsets up to here must match those in meterRect(), which reserves the same dot, gap and
    // time width.
    double tx = dotX + kDot + 8;
    for (const QChar ch : elapsedText()) {
        const double w = ch.isDigit() ? cell : metrics.horizontalAdvance(ch);
        p.drawText(QRectF(tx, 0, w, height()), Qt::AlignCenter, QString(ch));
        tx += w;
    }

    const QRect meter = meterRect();
    // Each bar takes 2 + 2 * 1.5 = 5 px with its space on both sides. The row is centred, and the
    // first bar starts after its own left space.
    const double total = DmMediaRules::kMeterBars * (kMeterBarWidth + 2 * kMeterBarSpace);
    double x = meter.center().x() - total / 2 + kMeterBarSpace;
    p.setPen(Qt::NoPen);
    p.setBrush(s.meterBar);
    for (int i = 0; i < DmMediaRules::kMeterBars; ++i) {
        const double h = DmMediaRules::meterBarHeight(m_level, i);
        p.drawRoundedRect(QRectF(x, meter.center().y() + 0.5 - h / 2, kMeterBarWidth, h), 1, 1);
        x += kMeterBarWidth + 2 * kMeterBarSpace;
    }

    const QRect send = sendRect();
    if (m_sending) {
        p.setBrush(s.sendDisabled);
    } else {
        QLinearGradient gradient(send.topLeft(), send.bottomRight());
        gradient.setColorAt(0, s.accent);
        gradient.setColorAt(1, s.accentLight);
        p.setBrush(gradient);
    }
    p.drawEllipse(send);
    if (!m_sending)
        paintDmGlyph(p, QRectF(send).adjusted(11, 11, -11, -11), DmGlyph::send, s.onAccent);
}

// Cancelling stays possible while a note is being sent; the send button does nothing until
// setSending(false).
void DmRecordingBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    if (closeRect().contains(at))
        emit cancelRequested();
    else if (sendRect().contains(at) && !m_sending)
        emit sendRequested();
}
