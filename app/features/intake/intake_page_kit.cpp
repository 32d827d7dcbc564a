/*
 * Supplies the parts the intake pages share: the header, the frosted card, the coloured page
 * background, the info row, button styles and the snack bar. Sizes and colours come mostly from an
 * IntakeStyle, which the page base obtains on construction and its subclasses pass on to the parts
 * they build. The header wires the back and skip callbacks to its buttons. The kit's filled
 * buttons share one style builder, which each use then adjusts.
 */
#include "app/features/intake/intake_page_kit.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

// The index counts from zero, so index 0 of 8 reads "Question 1 of 8".
QString intakeQuestionCounter(int index, int total)
{
    return QStringLiteral("Question %1 of %2").arg(index + 1).arg(total);
}

IntakePageHeader::IntakePageHeader(const IntakeStyle& style, const QString& title, int index, int total,
    std::function<void()> back, std::function<void()> skip, const QString& skipLabel, SkipLook look, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("intakeHeader"));
    setMinimumHeight(style.headerHeight);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 8, style.sidePadding, 8);
    row->setSpacing(8);
    // The button keeps its own copy of the callback, which outlives this constructor. It is tested
    // on each press, so an empty back makes the press do nothing.
    auto* backButton
        = new RoundIconButton(MaterialIcon::arrow_back_ios_new, style.backIconSize, 44, style.onPage, [back] {
              if (back)
                  back();
          });
    backButton->setObjectName(QStringLiteral("intakeBack"));
    row->addWidget(backButton, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* titleText = new StyledText(title, style.title);
    titleText->setObjectName(QStringLiteral("intakeTitle"));
    titleText->setMaxLines(2);
    titles->addWidget(titleText);
    auto* counter = new StyledText(intakeQuestionCounter(index, total), style.counter);
    counter->setObjectName(QStringLiteral("intakeCounter"));
    titles->addWidget(counter);
    // The titles take the spare width, which pushes the skip button to the right edge.
    row->addLayout(titles, 1);

    // An empty callback means no button at all, and IntakeDobPage::hasSkip() relies on that. The
    // test has to come before either branch moves the callback away.
    if (skip) {
        if (look == SkipLook::pill) {
            auto* button = new FilledButton(skipLabel, std::move(skip), IntakePageKit::skipPillStyle(style));
            m_skip = button;
        } else {
            // The other look is bare text: the fill is transparent in both states, while height
            // and padding still give it an area to press.
            FilledButton::Style plain;
            plain.fill = Qt::transparent;
            plain.disabledFill = Qt::transparent;
            plain.foreground = style.onPage;
            plain.disabledForeground = style.onPageFaint;
            plain.height = style.skipHeight;
            plain.horizontalPadding = 8;
            plain.label = style.counter.withColor(style.onPage).withSize(14);
            plain.label.fontWeight = 600;
            m_skip = new FilledButton(skipLabel, std::move(skip), plain);
        }
        m_skip->setObjectName(QStringLiteral("intakeSkip"));
        row->addWidget(m_skip, 0, Qt::AlignVCenter);
    }
}

IntakeFrostCard::IntakeFrostCard(const IntakeStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
}

void IntakeFrostCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_style.frostBorder, 1));
    painter.setBrush(m_style.frostFill);
    // A pen one unit wide is centred on its path, so the half-unit inset keeps the border inside
    // the widget. On a card 100 wide the path runs from 0.5 to 99.5 and the line covers 0 to 100.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_style.frostRadius, m_style.frostRadius);
}

// The style is set here in the base, so a subclass can already use m_style while its own
// constructor builds the page.
IntakeMagentaPage::IntakeMagentaPage(QWidget* parent)
    : QWidget(parent)
    , m_style(IntakeStyle::current())
{
}

// Qt paints a parent before its children, so this fill lies behind everything on the page.
void IntakeMagentaPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), m_style.page);
}

QWidget* IntakePageKit::infoRow(const IntakeStyle& style, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    // Aligned to the top so that the icon stays beside the first line when the text wraps.
    layout->addWidget(
        new MaterialIconView(MaterialIcon::info_rounded, style.infoIconSize, style.onPageDim), 0, Qt::AlignTop);
    auto* label = new StyledText(text, style.info);
    label->setObjectName(QStringLiteral("intakeInfo"));
    layout->addWidget(label, 1);
    return row;
}

// The label colour also serves the disabled state and the loader, so only the fill tells a
// disabled button from an enabled one. Width and horizontal padding are left for the callers to
// set.
FilledButton::Style IntakePageKit::solidStyle(
    const QColor& fill, const QColor& disabledFill, const TextStyle& label, int height, int radius)
{
    FilledButton::Style look;
    look.fill = fill;
    look.disabledFill = disabledFill;
    look.foreground = label.color;
    look.disabledForeground = label.color;
    look.height = height;
    look.radius = radius;
    look.label = label;
    look.loaderColor = label.color;
    return look;
}

FilledButton* IntakePageKit::primaryButton(
    const IntakeStyle& style, const QString& label, std::function<void()> onPressed)
{
    FilledButton::Style look = solidStyle(
        style.primaryFill, style.onPageFaint, style.primaryLabel, style.primaryHeight, style.primaryRadius);
    // Set on the returned copy of the style, so other buttons built from solidStyle are not
    // affected.
    look.fullWidth = true;
    return new FilledButton(label, std::move(onPressed), look);
}

FilledButton::Style IntakePageKit::skipPillStyle(const IntakeStyle& style)
{
    FilledButton::Style look
        = solidStyle(style.skipFill, style.onPageFaint, style.skipLabel, style.skipHeight, style.skipRadius);
    look.horizontalPadding = 14;
    return look;
}

void IntakePageKit::showSnackBar(QWidget* context, const QString& text, const QColor& background, qint64 durationMs)
{
    // The messenger is looked up from the context widget. Where none is found, the text goes to
    // the debug log only and the user sees no message.
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(context);
    if (!messenger) {
        qDebug().noquote() << "[Intake] Snack bar: " + text;
        return;
    }
    // The current bar is dismissed first, so the new message takes its place.
    messenger->hideCurrentSnackBar();
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = text;
    snackBar.backgroundColor = background;
    snackBar.durationMs = durationMs;
    messenger->showSnackBar(snackBar);
}
