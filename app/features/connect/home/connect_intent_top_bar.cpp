/*
 * Lays out the top bar in two columns: the title over the help and history buttons on the left,
 * the verse over its actions on the right. The buttons and the actions row run the callbacks given
 * to the constructor, and each change signal from the verse object refreshes the right column.
 */
#include "app/features/connect/home/connect_intent_top_bar.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/connect_circle_button.h"
#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_verse.h"
#include "app/features/connect/home/verse_actions_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

ConnectIntentTopBar::ConnectIntentTopBar(ConnectVerse* verse, Actions actions, QWidget* parent)
    : QWidget(parent)
    , m_verse(verse)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(s.sideMargin, 16, s.sideMargin, 0);
    row->setSpacing(12);

    auto* left = new QVBoxLayout;
    left->setSpacing(10);
    left->addWidget(new StyledText(QStringLiteral("Rapid Video Intros"), s.title, this));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    auto* help = ConnectCircleButton::withText(32, QStringLiteral("?"), actions.showHowItWorks, this);
    help->setObjectName(QStringLiteral("howItWorksButton"));
    auto* history = new ConnectCircleButton(
        32,
        [](QPainter& p, const QRectF& area) {
            paintConnectGlyph(p, area, ConnectGlyph::history, ConnectHomeStyle::standard().buttonLabel.color);
        },
        actions.openHistory, this);
    history->setObjectName(QStringLiteral("historyButton"));
    history->setAccessibleName(QStringLiteral("Match history"));
    buttons->addWidget(help);
    buttons->addWidget(history);
    buttons->addStretch(1);
    left->addLayout(buttons);
    // Stretch 0 here against 1 for the right column: the title side keeps the width it asks for
    // and the verse gets what is left, wrapping into at most two lines.
    row->addLayout(left, 0);

    auto* right = new QVBoxLayout;
    right->setSpacing(4);
    m_verseText = new StyledText(QString(), s.verseText, this);
    m_verseText->setObjectName(QStringLiteral("verseText"));
    m_verseText->setWordWrap(true);
    m_verseText->setMaxLines(2);
    m_verseText->setAlignment(Qt::AlignRight | Qt::AlignTop);
    right->addWidget(m_verseText);
    m_actionsRow = new VerseActionsRow(m_verse, actions.whyThisVerse, this);
    right->addWidget(m_actionsRow, 0, Qt::AlignRight);
    right->addStretch(1);
    row->addLayout(right, 1);

    connect(m_verse, &ConnectVerse::changed, this, &ConnectIntentTopBar::showVerse);
    // The signal only reports later changes, so the present verse is shown by hand. This comes
    // last because showVerse uses both m_verseText and m_actionsRow.
    showVerse();
}

void ConnectIntentTopBar::showVerse()
{
    m_verseText->setText(ConnectVerse::quoted(m_verse->verse()));
    // The quote is shown for any verse, but the actions only for a personalized one.
    m_actionsRow->setVisible(m_verse->isVersePersonalized());
}
