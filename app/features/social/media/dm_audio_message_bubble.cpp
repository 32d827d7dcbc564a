/*
 * Draws one voice note and turns mouse input into calls to the shared DmAudioService. The
 * rectangles for button, waveform and transcript are worked out from the present size and serve
 * both painting and hit testing, so what is seen and what can be clicked agree. Play and seek
 * requests go out to the service, and its state and position signals come back to update
 * m_playing, m_positionMs and m_totalMs, from which progress and time are drawn. During a drag the
 * pointer alone moves the position. Height is computed by the same line breaking that paints the
 * transcript, and the two have to stay in step.
 */
#include "app/features/social/media/dm_audio_message_bubble.h"

#include "app/features/social/media/dm_audio_service.h"
#include "app/features/social/media/dm_media_glyphs.h"
#include "app/features/social/media/dm_media_rules.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {

constexpr int kRowGap = 10;
// The vertical gaps enter both heightFor() and the painting; a gap used in only one of them would
// cut off the last row or leave a blank strip.
constexpr int kTranscriptGap = 6;
constexpr int kFoldGap = 2;
constexpr int kFoldHeight = 16;
constexpr int kFoldedLines = 2;
// A move this far from the press starts a drag along the waveform.
constexpr double kDragSlop = 4;

// The transcript's lines at width, at most maxLines (0: all), the last one cut with an ellipsis
// when text goes on.
QStringList noteTranscriptLines(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    // Lines are found in the converted text but cut from the original by position, so the
    // conversion has to keep each character at its place.
    QTextLayout layout(TextPainter::withLineBreaks(text), font);
    QTextOption option;
    // A word longer than the line, such as an address, is broken inside instead of running out of
    // the bubble.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // A very narrow bubble can give a width of 0 or less; at least 1 keeps the layout moving
        // forward.
        line.setLineWidth(std::max(1, width));
        // With maxLines 2 this holds for the second line. It takes all the remaining text, turns
        // its line breaks into spaces and shortens it to the width, so an ellipsis appears only if
        // the rest does not fit.
        if (maxLines > 0 && lines.size() == maxLines - 1) {
            const QString rest = text.mid(line.textStart());
            const QFontMetricsF metrics(font);
            lines << metrics.elidedText(rest.simplified(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// The given duration is a first value, with negative ones taken as 0: 75 seconds become 75000 ms.
// onPosition() replaces it once the player knows the real length.
DmAudioMessageBubble::DmAudioMessageBubble(
    QString audioUrl, int durationSeconds, QString transcript, QList<double> waveform, bool isOwn, QWidget* parent)
    : QWidget(parent)
    , m_style(DmMediaStyle::current())
    , m_audioUrl(std::move(audioUrl))
    , m_transcript(std::move(transcript))
    , m_waveform(std::move(waveform))
    , m_own(isOwn)
    , m_totalMs(qint64(std::max(0, durationSeconds)) * 1000)
{
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    DmAudioService& audio = DmAudioService::instance();
    // These signals concern whichever note the one player holds; the slots ask the service whether
    // it is this one.
    connect(&audio, &DmAudioService::playerStateChanged, this, &DmAudioMessageBubble::onPlayerState);
    connect(&audio, &DmAudioService::positionChanged, this, &DmAudioMessageBubble::onPosition);
    // A bubble may be created while its note is already playing, with no state change to come that
    // would tell it.
    m_playing = audio.isPlaying(m_audioUrl);
}

int DmAudioMessageBubble::widthFor(const DmMediaStyle& style, int available)
{
    return std::max(1, std::min(style.noteMaxWidth, available));
}

// Static, so a list can measure a note before a bubble exists. Two folded lines with a spacing of
// 17.6 take 35.2, rounded up to 36; with the gap of 6 and a fold row of 2 + 16 the transcript adds
// 60. The measure uses the other side's font for own notes as well, so both transcript styles need
// equal metrics.
int DmAudioMessageBubble::heightFor(const DmMediaStyle& style, int width, const QString& transcript, bool expanded)
{
    int height = 2 * style.notePadV + style.playSize;
    if (transcript.isEmpty())
        return height;
    const TextStyle& text = style.otherTranscript;
    const QStringList lines
        = noteTranscriptLines(transcript, text.font(), width - 2 * style.notePadH, expanded ? 0 : kFoldedLines);
    height += kTranscriptGap + int(std::ceil(QFontMetricsF(text.font()).lineSpacing() * lines.size()));
    if (DmMediaRules::transcriptFolds(transcript))
        height += kFoldGap + kFoldHeight;
    return height;
}

int DmAudioMessageBubble::heightForWidth(int width) const
{
    return heightFor(m_style, width, m_transcript, m_expanded);
}

QSize DmAudioMessageBubble::sizeHint() const
{
    return { m_style.noteMaxWidth, heightForWidth(m_style.noteMaxWidth) };
}

int DmAudioMessageBubble::timeWidth() const
{
    // Measured on a fixed text and not the current time, so the waveform keeps its width while the
    // digits change.
    return int(std::ceil(QFontMetricsF(m_style.ownTime.font()).horizontalAdvance(QStringLiteral("00:00"))));
}

QRect DmAudioMessageBubble::playRect() const
{
    return { m_style.notePadH, m_style.notePadV, m_style.playSize, m_style.playSize };
}

QRect DmAudioMessageBubble::waveformRect() const
{
    // QRect::right() is the last pixel inside, hence the + 1. With padding 12, a button of 36, a
    // time width of 34 and a bubble of 260, the waveform runs from 58 to 204 and is 146 wide.
    const int left = playRect().right() + 1 + kRowGap;
    const int right = width() - m_style.notePadH - timeWidth() - kRowGap;
    const int top = m_style.notePadV + (m_style.playSize - m_style.waveformHeight) / 2;
    return { left, top, std::max(0, right - left), m_style.waveformHeight };
}

QRect DmAudioMessageBubble::transcriptRect() const
{
    if (m_transcript.isEmpty())
        return {};
    const int top = m_style.notePadV + m_style.playSize + kTranscriptGap;
    // Reaches down to the bottom padding and so takes in the fold label, which makes a click on
    // "Show More" a click on the transcript.
    return { m_style.notePadH, top, width() - 2 * m_style.notePadH, height() - m_style.notePadV - top };
}

double DmAudioMessageBubble::progress() const
{
    // An unknown length shows no progress and avoids the division by zero.
    if (m_totalMs < 1)
        return 0;
    // The position may run a little past the stated length, so the result is held to 1.
    return std::clamp(double(m_positionMs) / double(m_totalMs), 0.0, 1.0);
}

QString DmAudioMessageBubble::timeText() const
{
    // A note of 75000 ms at 15000 shows the remaining 60000 while it plays, and the full 75000
    // when it is paused.
    return DmMediaRules::formatDurationMs(m_playing ? m_totalMs - m_positionMs : m_totalMs);
}

QString DmAudioMessageBubble::foldLabel() const
{
    if (!DmMediaRules::transcriptFolds(m_transcript))
        return {};
    return m_expanded ? QStringLiteral("Show Less") : QStringLiteral("Show More");
}

QList<double> DmAudioMessageBubble::shownBars() const
{
    return DmMediaRules::pickBars(m_waveform, waveformRect().width());
}

void DmAudioMessageBubble::paintEvent(QPaintEvent*)
{
    const DmMediaStyle& s = m_style;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the middle of the 1 pixel border on a pixel centre, which keeps it
    // sharp and inside the widget.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (m_own) {
        p.setPen(Qt::NoPen);
        p.setBrush(s.accent);
    } else {
        p.setPen(QPen(s.otherNoteBorder, 1));
        p.setBrush(s.otherNoteFill);
    }
    p.drawRoundedRect(frame, s.noteRadius, s.noteRadius);

    const QRect play = playRect();
    p.setPen(Qt::NoPen);
    p.setBrush(m_own ? s.ownPlayFill : s.otherPlayFill);
    p.drawEllipse(play);
    const QColor ink = m_own ? s.onAccent : s.otherPlayIcon;
    paintDmMediaGlyph(
        p, QRectF(play).adjusted(8, 8, -8, -8), m_playing ? DmMediaGlyph::pause : DmMediaGlyph::play, ink);

    const QRect wave = waveformRect();
    const QList<double> bars = shownBars();
    const int count = int(bars.size());
    // Rounded down, so a bar is coloured only when its share is fully played: 37 bars at progress
    // 0.5 give 18.5 and 18 active bars.
    const int active = int(std::floor(progress() * count));
    // Spreads the left edges so that the last bar, 2 wide, ends at the right edge: 146 wide with
    // 37 bars gives 144 / 36 = 4. A single bar needs no step and would divide by zero.
    const double step = count > 1 ? (wave.width() - 2.0) / (count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        const double h = DmMediaRules::bubbleBarHeight(bars[i]);
        const double x = wave.left() + i * step;
        const QColor colour = i < active ? (m_own ? s.ownActiveBar : s.otherActiveBar)
                                         : (m_own ? s.ownInactiveBar : s.otherInactiveBar);
        p.setBrush(colour);
        p.drawRoundedRect(QRectF(x, wave.center().y() + 0.5 - h / 2, 2, h), 1, 1);
    }

    const TextStyle& time = m_own ? s.ownTime : s.otherTime;
    p.setFont(time.font());
    p.setPen(time.color);
    p.drawText(QRect(width() - s.notePadH - timeWidth(), play.top(), timeWidth(), play.height()),
        Qt::AlignRight | Qt::AlignVCenter, timeText());

    if (m_transcript.isEmpty())
        return;
    const QRect area = transcriptRect();
    const TextStyle& text = m_own ? s.ownTranscript : s.otherTranscript;
    // The same text, line limit and inner width as in heightFor(), or the lines would not match
    // the height the bubble was given.
    const QStringList lines
        = noteTranscriptLines(m_transcript, text.font(), area.width(), m_expanded ? 0 : kFoldedLines);
    const double lineHeight = QFontMetricsF(text.font()).lineSpacing();
    p.setFont(text.font());
    p.setPen(text.color);
    // Kept as a fraction: rounding each line would drift from heightFor(), which rounds the sum
    // once.
    double y = area.top();
    for (const QString& line : lines) {
        p.drawText(QRectF(area.left(), y, area.width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += lineHeight;
    }
    const QString fold = foldLabel();
    if (!fold.isEmpty()) {
        const TextStyle& foldStyle = m_own ? s.ownFold : s.otherFold;
        p.setFont(foldStyle.font());
        p.setPen(foldStyle.color);
        p.drawText(
            QRectF(area.left(), y + kFoldGap, area.width(), kFoldHeight), Qt::AlignLeft | Qt::AlignVCenter, fold);
    }
}

void DmAudioMessageBubble::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const QPoint at = event->position().toPoint();
    m_pressX = event->position().x();
    // Cleared first, so a press outside the three areas leaves nothing for a later move or release
    // to act on.
    m_press = Press::none;
    if (playRect().contains(at)) {
        m_press = Press::play;
        if (!m_audioUrl.isEmpty())
            DmAudioService::instance().play(m_audioUrl);
    } else if (waveformRect().adjusted(0, -6, 0, 6).contains(at)) {
        // The strip that reacts is 6 pixels taller above and below than the drawn bars. Seeking
        // starts with the press, so a plain tap works without a drag.
        m_press = Press::waveform;
        seekTo(event->position().x());
    } else if (transcriptRect().contains(at)) {
        // Only noted here; folding waits for the release, so the user can still slide off.
        m_press = Press::transcript;
    }
    event->accept();
}

void DmAudioMessageBubble::mouseMoveEvent(QMouseEvent* event)
{
    if (m_press != Press::waveform || !(event->buttons() & Qt::LeftButton))
        return;
    // Small tremors of a tap are ignored until the pointer is 4 pixels from the press. Once a drag
    // has begun the distance no longer counts, so moving back to the start still seeks.
    if (!m_dragging && std::abs(event->position().x() - m_pressX) < kDragSlop)
        return;
    // From now on onPosition() stands aside; otherwise the player's reports would pull the bar
    // away from the pointer.
    m_dragging = true;
    seekTo(event->position().x());
}

void DmAudioMessageBubble::mouseReleaseEvent(QMouseEvent* event)
{
    const Press press = std::exchange(m_press, Press::none);
    m_dragging = false;
    // Press and release must both be on the transcript.
    if (press == Press::transcript && transcriptRect().contains(event->position().toPoint())) {
        m_expanded = !m_expanded;
        update();
        // The widget does not resize itself; whoever lays it out has to ask heightForWidth()
        // again.
        emit heightChanged();
    }
}

void DmAudioMessageBubble::seekTo(double x)
{
    // Without a length a place on the waveform has no time to stand for.
    if (m_totalMs <= 0 || m_audioUrl.isEmpty())
        return;
    const QRect wave = waveformRect();
    // With the waveform at 58 and 146 wide, x = 131 gives 73 / 146 = 0.5, which in a note of 75000
    // ms is 37500. Points beyond the ends count as the ends.
    const double fraction = wave.width() > 0 ? std::clamp((x - wave.left()) / wave.width(), 0.0, 1.0) : 0.0;
    // Set before the service is asked, so the bar follows the pointer even while the note has yet
    // to load.
    m_positionMs = std::llround(fraction * double(m_totalMs));
    update();
    DmAudioService::instance().seek(m_audioUrl, m_positionMs);
}

void DmAudioMessageBubble::onPlayerState(const PlayerState& state)
{
    DmAudioService& audio = DmAudioService::instance();
    // At the end of the loaded note the bubble goes back to the start, ready to be played again.
    if (state.processingState == ProcessingState::completed && audio.loadedUrl()) {
        m_playing = false;
        m_positionMs = 0;
        update();
        return;
    }
    const bool playing = audio.isPlaying(m_audioUrl);
    // Repaints only on a real change, since each bubble hears about every state of the player.
    if (playing != m_playing) {
        m_playing = playing;
        update();
    }
}

void DmAudioMessageBubble::onPosition(qint64 positionMs)
{
    if (m_dragging)
        return;
    DmAudioService& audio = DmAudioService::instance();
    if (audio.loadedUrl() != m_audioUrl)
        return;
    const ProcessingState state = audio.playerState().processingState;
    // In these states the address may already be this note's while its audio is not in the player,
    // so the reported position says nothing about it.
    if (state == ProcessingState::idle || state == ProcessingState::loading)
        return;
    m_positionMs = positionMs;
    // The player's own length wins over the one sent with the message; an absent or zero length is
    // passed over so that progress() keeps a usable divisor.
    if (const std::optional<qint64> total = audio.totalDuration(); total && *total > 0)
        m_totalMs = *total;
    update();
}
