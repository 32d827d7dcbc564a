/*
 * Fills a sheet with a fixed, centred column of logo, name, tagline, hairline and version. The
 * constructor hands the white-sheet style to the frame base and then takes its colours and fonts
 * from style(). Everything is built once, and nothing here changes afterwards.
 */
#include "app/features/chat/chat_info_sheet.h"

#include "app/core/random/random_source.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* infoSheetLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    // HexArgb writes the colour as #AARRGGBB, which Qt style sheets understand. The default name()
    // would drop the alpha and make translucent colours opaque.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(style.color.name(QColor::HexArgb)));
    return label;
}

} // namespace

ChatInfoSheet::ChatInfoSheet(QWidget* parent)
    : ChatSheetFrame(ChatHomeStyle::whiteSheet(), parent)
{
    const ChatHomeStyle& s = style();
    auto* logo = new TalvioLogoWidget(kLogoSize, true, s.onAccent, s.accent, false, {}, RandomSource::system(), this);
    column()->addSpacing(8);
    column()->addWidget(logo, 0, Qt::AlignHCenter);
    column()->addSpacing(14);
    column()->addWidget(infoSheetLabel(QStringLiteral("Talvio AI"), s.infoTitle, this));
    column()->addSpacing(6);
    column()->addWidget(
        infoSheetLabel(QStringLiteral("Your AI companion for meaningful conversations"), s.infoText, this));
    column()->addSpacing(18);
    auto* line = new QFrame(this);
    // The hairline is just the background of a frame one pixel high; no frame shape is set.
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(s.divider.name(QColor::HexArgb)));
    column()->addWidget(line);
    column()->addSpacing(14);
    column()->addWidget(infoSheetLabel(QString::fromLatin1(kVersion), s.sheetItemSubtitle, this));
    column()->addSpacing(16);
}
