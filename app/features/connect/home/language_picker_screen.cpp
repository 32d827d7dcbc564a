/*
 * Builds the page from a title bar, a search field and a scrolling list, and links them. Each
 * change of the field's text goes through setQuery, which filters the table and hands the result
 * to the list as its new rows. A tapped row comes back through choose, which reports the code and
 * then pops the screen, while the back button goes straight to close. The screen itself paints the
 * ground behind the search field, following the field's geometry.
 */
#include "app/features/connect/home/language_picker_screen.h"

#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/features/connect/home/connect_circle_button.h"
#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_scroll_area.h"
#include "app/features/connect/home/language_list.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

LanguagePickerScreen::LanguagePickerScreen(
    QString selected, std::function<void(const QString&)> onSelected, QWidget* parent)
    : QWidget(parent)
    , m_selected(std::move(selected))
    , m_onSelected(std::move(onSelected))
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    setObjectName(QStringLiteral("languagePicker"));
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 12, 0, 0);
    page->setSpacing(12);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(12, 0, 12, 0);
    auto* back = new ConnectCircleButton(
        40,
        [](QPainter& p, const QRectF& area) {
            MaterialIcons::paint(p, area, MaterialIcon::arrow_back, ConnectHomeStyle::standard().buttonLabel.color);
        },
        [this] { close(); }, this);
    back->setObjectName(QStringLiteral("backButton"));
    back->setAccessibleName(QStringLiteral("Back"));
    bar->addWidget(back);
    auto* title = new StyledText(QStringLiteral("Select Language"), s.sheetTitle, this);
    title->setAlignment(Qt::AlignCenter);
    bar->addWidget(title, 1);
    // Matches the 40 px back button on the other side, so the title sits about the middle of the
    // page and not of the space beside the button.
    bar->addSpacing(40);
    page->addLayout(bar);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("languageSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search languages..."));
    m_search->setFrame(false);
    m_search->setFont(s.optionTitle.withSize(15).font());
    // The left margin keeps the text clear of the magnifier, which paintEvent draws from 12 to 32
    // px inside the field.
    m_search->setTextMargins(40, 0, 12, 0);
    m_search->setFixedHeight(46);
    // The screen paints the field's rounded ground and magnifier.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                .arg(s.optionTitle.color.name(QColor::HexArgb)));
    // The style sheet's colour is for typed text; the placeholder gets its own colour through this
    // palette role.
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::PlaceholderText, s.optionSubtitle.color);
    m_search->setPalette(palette);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    page->addLayout(searchRow);
    // setQuery uses m_list, which is still null here, so the field's text must not change until
    // the list has been made below.
    connect(m_search, &QLineEdit::textChanged, this, &LanguagePickerScreen::setQuery);

    QScrollArea* scroll = makeConnectScrollArea(this);
    m_list = new LanguageList(
        m_selected, [this](const QString& code) { choose(code); }, scroll);
    scroll->setWidget(m_list);
    page->addWidget(scroll, 1);
    // The untouched field has emitted no textChanged, so the first fill is done by hand; the empty
    // query shows the whole table.
    setQuery(QString());
}

QList<LanguageOption> LanguagePickerScreen::filtered() const
{
    return LanguageOptions::filtered(m_query);
}

void LanguagePickerScreen::setQuery(const QString& query)
{
    // Stored first, because filtered() reads m_query and not the argument.
    m_query = query;
    m_list->setOptions(filtered());
}

void LanguagePickerScreen::choose(const QString& code)
{
    HapticFeedback::lightImpact();
    // The callback runs before the screen closes, so that whoever waits for the close finds the
    // choice in place. MatchPreferencesFlow relies on this: it then builds a new sheet that reads
    // the language from the controller.
    if (m_onSelected)
        m_onSelected(code);
    close();
}

void LanguagePickerScreen::close()
{
    // With no navigator found for this widget there is nothing to pop, and the screen stays as it
    // is.
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
}

void LanguagePickerScreen::paintEvent(QPaintEvent*)
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    QPainter p(this);
    p.fillRect(rect(), s.navyPanel);
    // The search field's magnifier and rounded ground.
    p.setRenderHint(QPainter::Antialiasing);
    // The field is a direct child, so its geometry is already in this widget's coordinates. A
    // parent paints before its children, which puts this ground beneath the field's transparent
    // background.
    const QRect field = m_search->geometry();
    p.setPen(Qt::NoPen);
    p.setBrush(s.optionFill);
    p.drawRoundedRect(QRectF(field), 14, 14);
    paintConnectGlyph(
        p, QRectF(field.left() + 12, field.center().y() - 10, 20, 20), ConnectGlyph::search, s.optionSubtitle.color);
}
