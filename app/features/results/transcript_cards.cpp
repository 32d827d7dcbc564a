/*
 * Builds the cards shown in place of insights: a column of texts and icons is filled on a bare
 * body widget, which is then wrapped in a glass card. The functions keep no state, so a card shows
 * the values it was built from and a change means building another one. The cards are created
 * without a parent, and the caller has to put them in a layout or give them one.
 */
#include "app/features/results/transcript_cards.h"

#include "app/core/design/glass_card.h"
#include "app/core/design/styled_text.h"
#include "app/features/results/call_results_text.h"
#include "app/features/results/results_style.h"
#include "app/features/results/thin_progress_bar.h"
#include "app/models/video_transcript_data.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace TranscriptCards {

namespace {

StyledText* centredText(const QString& text, const TextStyle& style)
{
    auto* label = new StyledText(text, style);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    return label;
}

// The same padding goes on all four sides; the bodies bring no margins of their own.
QWidget* cardOf(QWidget* body, int padding)
{
    return new GlassCard(body, QMargins(padding, padding, padding, padding), {}, 20.0);
}

// Constructing the layout with body installs it there, so body owns it. The margins are zeroed
// because cardOf() adds the inset, and Qt's default margins would come on top of that.
QVBoxLayout* columnOf(QWidget* body, int spacing)
{
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

} // namespace

QWidget* tooShort()
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* body = new QWidget;
    auto* column = columnOf(body, 10);
    column->addWidget(
        new MaterialIconView(MaterialIcon::chat_bubble_outline, 36, s.textSecondary), 0, Qt::AlignHCenter);
    column->addWidget(centredText(QStringLiteral("Conversation too brief"), s.cardTitle));
    column->addWidget(centredText(QStringLiteral("This conversation was too short to generate meaningful insights. "
                                                 "Longer conversations give us more to work with!"),
        s.secondary));
    return cardOf(body, 24);
}

QWidget* loading(const QString& status, std::optional<qint64> progressPercent)
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* body = new QWidget;
    auto* column = columnOf(body, 12);
    // The alignment keeps the spinner at its own size in the middle; without it the layout would
    // give it the full width.
    column->addWidget(new CircularProgressIndicator(s.brand, 3.0, 32.0), 0, Qt::AlignHCenter);
    column->addWidget(centredText(CallResultsText::loadingLine(status), s.bodyMedium));
    if (CallResultsText::showsReadyHint(status))
        column->addWidget(centredText(QStringLiteral("Usually ready in ~30 seconds"), s.secondary));
    // No progress means no bar at all, whereas a progress of 0 shows the empty track.
    if (progressPercent) {
        QColor track = s.brand;
        track.setAlphaF(0.15);
        // The cast comes before the division, since 45 / 100 in whole numbers would be 0 instead
        // of 0.45. Percentages outside 0 to 100 are clamped by the bar itself.
        column->addWidget(new ThinProgressBar(double(*progressPercent) / 100.0, s.brand, track));
    }
    return cardOf(body, 24);
}

QWidget* resultsSummary(const std::optional<VideoTranscriptData>& data, const std::optional<QString>& error)
{
    const ResultsStyle s = ResultsStyle::standard();
    auto* body = new QWidget;
    auto* column = columnOf(body, 12);
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* emoji = new StyledText(QStringLiteral("📝"), s.cardEmoji);
    emoji->setWordWrap(false);
    header->addWidget(emoji);
    header->addWidget(new StyledText(QStringLiteral("Conversation Summary"), s.cardTitle), 1);
    column->addLayout(header);
    // The error wins over any data still held. After it, missing data and data without a summary
    // are treated alike, so the summary is read just when both optionals hold a value.
    if (error) {
        auto* row = new QHBoxLayout;
        row->addWidget(new MaterialIconView(MaterialIcon::info_rounded, 18, s.textSecondary), 0, Qt::AlignTop);
        row->addWidget(new StyledText(*error, s.secondary), 1);
        column->addLayout(row);
    } else if (!data || !data->summary) {
        column->addWidget(new StyledText(
            QStringLiteral("Your conversation insights are being generated. Check back soon!"), s.italic));
    } else {
        column->addWidget(new StyledText(*data->summary, s.body));
    }
    return cardOf(body, 18);
}

} // namespace TranscriptCards
