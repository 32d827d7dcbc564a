/*
 * Offers a searchable list of categories, some of which open into sub-categories, and stores the
 * name finally tapped as the answer. m_openCategory holds the level, with no value at the top, and
 * m_visibleItems holds the rows to show. Opening a category, going back and searching each set
 * these first and then call showItems(), which rebuilds the list from them. Tapping a row that
 * opens nothing writes its name to the answer's controller and calls next. Above the list, an
 * explanation folds in and out, driven by one AnimationController.
 */
#include "app/features/intake/intake_select_page.h"

#include "app/core/design/styled_text.h"
#include "app/features/intake/intake_icons.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_editing_controller.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// A row that runs its action when clicked.
class IntakeTapRow : public QWidget {
public:
    IntakeTapRow(std::function<void()> onTap, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    // A release outside the row drops the tap.
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

// Starts above Qt::UserRole, the range Qt leaves to applications, so these values do not clash
// with the item's text and other standard data.
enum IntakeSelectRole { chevronRole = Qt::UserRole + 1, checkedRole };

// Each item: its name, a chevron for a category at the top level, a check mark for the answer,
// and a thin divider below.
class IntakeSelectDelegate : public QStyledItemDelegate {
public:
    IntakeSelectDelegate(const IntakeStyle& style, QObject* parent)
        : QStyledItemDelegate(parent)
        , m_style(style)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The view uses one painter for its rows, so pen, font and hints are put back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect row = option.rect;
        if (option.state & QStyle::State_MouseOver)
            painter->fillRect(row, m_style.divider);
        painter->setPen(m_style.rowText.color);
        painter->setFont(m_style.rowText.font());
        const int icon = 20;
        // Leaves 32 free on the right. The icon's box begins 24 from the edge, so 8 remain between
        // it and the longest text.
        const QRect text = row.adjusted(4, 0, -(icon + 12), 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
            painter->fontMetrics().elidedText(index.data().toString(), Qt::ElideRight, text.width()));
        const QRectF iconBox(row.right() - icon - 4, row.center().y() - icon / 2.0, icon, icon);
        // The chevron comes first, so a row never shows both signs.
        if (index.data(chevronRole).toBool())
            MaterialIcons::paint(*painter, iconBox, MaterialIcon::chevron_right, m_style.onPageDim);
        else if (index.data(checkedRole).toBool())
            MaterialIcons::paint(*painter, iconBox, MaterialIcon::check, m_style.onPage);
        // Drawn on the row's own last pixel line, so it takes no room from the next row.
        painter->fillRect(QRect(row.left(), row.bottom(), row.width(), 1), m_style.divider);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return { 200, m_style.rowHeight };
    }

private:
    IntakeStyle m_style;
};

} // namespace

// Starts at the top level with all categories visible. The answer may be null, in which case no
// row is checked and a tap only moves on.
IntakeSelectPage::IntakeSelectPage(const QString& title, const QString& infoText, const QStringList& categories,
    IntakeSelectSearch::SubCategories subCategories, TextEditingController* answer, IntakePageActions actions,
    QWidget* parent)
    : IntakeMagentaPage(parent)
    , m_categories(categories)
    , m_subCategories(std::move(subCategories))
    , m_answer(answer)
    , m_actions(std::move(actions))
    , m_visibleItems(categories)
{
    setObjectName(QStringLiteral("intakeSelectPage"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new IntakePageHeader(m_style, title, m_actions.index, m_actions.total, m_actions.back,
        m_actions.skip, QStringLiteral("Save Progress and Skip")));

    auto* body = new QVBoxLayout;
    body->setContentsMargins(m_style.sidePadding, 8, m_style.sidePadding, 0);
    body->setSpacing(12);

    auto* info = new IntakeFrostCard(m_style);
    info->setObjectName(QStringLiteral("intakeInfoPanel"));
    auto* inInfo = new QVBoxLayout(info);
    inInfo->setContentsMargins(14, 10, 14, 10);
    inInfo->setSpacing(8);
    auto* toggle = new IntakeTapRow([this] { toggleInfo(); });
    toggle->setObjectName(QStringLiteral("intakeInfoToggle"));
    auto* toggleRow = new QHBoxLayout(toggle);
    toggleRow->setContentsMargins(0, 2, 0, 2);
    toggleRow->setSpacing(10);
    toggleRow->addWidget(new MaterialIconView(MaterialIcon::info_rounded, m_style.infoIconSize, m_style.onPageDim));
    toggleRow->addWidget(new StyledText(QStringLiteral("What does this mean?"), m_style.info), 1);
    m_infoChevron = new IntakeGlyphView(IntakeGlyph::expandMore, 22, m_style.onPage);
    toggleRow->addWidget(m_infoChevron);
    inInfo->addWidget(toggle);
    m_infoText = new StyledText(infoText, m_style.info.withColor(m_style.onPageDim));
    m_infoText->setObjectName(QStringLiteral("intakeInfoText"));
    // Starts hidden, with opacity 0, to match the collapsed state that toggleInfo() flips first.
    m_infoText->hide();
    auto* infoOpacity = new QGraphicsOpacityEffect(m_infoText);
    infoOpacity->setOpacity(0);
    m_infoText->setGraphicsEffect(infoOpacity);
    inInfo->addWidget(m_infoText);
    // The explanation fades and grows in together, and back out, over 200 ms.
    m_infoFade = new AnimationController(200, this);
    connect(m_infoFade, &AnimationController::valueChanged, this, [this, infoOpacity](double value) {
        infoOpacity->setOpacity(value);
        // Wrapped text needs a height that depends on its present width, so it is measured on each
        // step instead of once.
        const int full = m_infoText->hasHeightForWidth() ? m_infoText->heightForWidth(m_infoText->width())
                                                         : m_infoText->sizeHint().height();
        // With a full height of 60, the value 0.5 allows 30. At 1 the limit is lifted, so the text
        // can still grow if a narrower page wraps it into more lines.
        m_infoText->setMaximumHeight(value >= 1.0 ? QWIDGETSIZE_MAX : qRound(full * value));
    });
    // Hides the text only when the fade out has finished; hiding it at the start would cut the
    // animation off.
    connect(m_infoFade, &AnimationController::statusChanged, this, [this](AnimationController::Status status) {
        if (status == AnimationController::Status::dismissed)
            m_infoText->hide();
    });
    body->addWidget(info);

    auto* searchBox = new QWidget;
    searchBox->setObjectName(QStringLiteral("intakeSearchBox"));
    searchBox->setFixedHeight(48);
    // The selector names this one widget, so the border and background do not pass on to the icon
    // and the field inside it.
    searchBox->setStyleSheet(
        QStringLiteral("#intakeSearchBox { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(cssColor(m_style.fieldFill), cssColor(m_style.frostBorder))
            .arg(m_style.fieldRadius));
    auto* searchRow = new QHBoxLayout(searchBox);
    searchRow->setContentsMargins(14, 0, 14, 0);
    searchRow->setSpacing(10);
    searchRow->addWidget(new IntakeGlyphView(IntakeGlyph::search, 20, m_style.onPageDim));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("intakeSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search options..."));
    m_search->setFrame(false);
    m_search->setFont(m_style.rowText.font());
    // Transparent and without a border, because the box around it draws both.
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                                .arg(cssColor(m_style.onPage)));
    QPalette palette = m_search->palette();
    palette.setColor(QPalette::PlaceholderText, m_style.onPageFaint);
    m_search->setPalette(palette);
    searchRow->addWidget(m_search, 1);
    body->addWidget(searchBox);

    // showItems() shows this row only while a category is open.
    m_backRow = new IntakeTapRow([this] { goBackToCategories(); });
    m_backRow->setObjectName(QStringLiteral("intakeBackToCategories"));
    auto* backLayout = new QHBoxLayout(m_backRow);
    backLayout->setContentsMargins(0, 6, 0, 6);
    backLayout->setSpacing(8);
    backLayout->addWidget(new MaterialIconView(MaterialIcon::arrow_back_ios_new, 16, m_style.onPage));
    backLayout->addWidget(new StyledText(QStringLiteral("Back to categories"), m_style.rowText), 1);
    m_backRow->hide();
    body->addWidget(m_backRow);

    m_list = new QListWidget;
    m_list->setObjectName(QStringLiteral("intakeSelectList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Reports moves with no button held, which the delegate's hover tint relies on.
    m_list->setMouseTracking(true);
    m_list->setItemDelegate(new IntakeSelectDelegate(m_style, m_list));
    // The scroll bar is the theme's.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    // Lets the page's own background show through behind the rows.
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    body->addWidget(m_list, 1);
    column->addLayout(body, 1);

    connect(m_search, &QLineEdit::textChanged, this, &IntakeSelectPage::onSearchChanged);
    // Only the item's text is passed on, so a name is all that identifies a row.
    connect(m_list, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { tapItem(item->text()); });
    // Fills the list for the first time; it uses m_backRow and m_list, so both must exist by now.
    showItems();
}

// A category at the top level is never checked, even if the answer equals its name, because its
// row opens a list instead of giving an answer. Inside an open category the same name can be
// checked.
bool IntakeSelectPage::isChecked(const QString& name) const
{
    const bool chevron = !m_openCategory && IntakeSelectSearch::isCategory(m_subCategories, name);
    return !chevron && m_answer && m_answer->text().trimmed() == name;
}

// The open category is passed along with the query, so the search result depends on the level the
// user is on.
void IntakeSelectPage::onSearchChanged()
{
    m_visibleItems = IntakeSelectSearch::visibleItems(m_categories, m_subCategories, m_openCategory, m_search->text());
    showItems();
}

void IntakeSelectPage::showItems()
{
    m_backRow->setVisible(m_openCategory.has_value());
    // Deletes the old items, so no pointer to one may be kept across a call.
    m_list->clear();
    for (const QString& name : m_visibleItems) {
        auto* item = new QListWidgetItem(name, m_list);
        // Both flags are worked out here and stored in the item, so the delegate needs no access
        // to the page. A later change of level or answer shows only after another rebuild.
        item->setData(chevronRole, !m_openCategory && IntakeSelectSearch::isCategory(m_subCategories, name));
        item->setData(checkedRole, isChecked(name));
    }
}

void IntakeSelectPage::tapItem(const QString& name)
{
    HapticFeedback::lightImpact();
    // Only the top level opens categories. Within one, each name is an answer, even if it is also
    // a category's name.
    if (!m_openCategory && IntakeSelectSearch::isCategory(m_subCategories, name)) {
        m_openCategory = name;
        // Clearing the field would otherwise run onSearchChanged() and build the list a second
        // time.
        const QSignalBlocker quiet(m_search);
        m_search->clear();
        m_visibleItems = IntakeSelectSearch::subCategoriesOf(m_subCategories, name);
        showItems();
        return;
    }
    // Written before next is called, so the wizard moves on with the new answer in place.
    if (m_answer)
        m_answer->setText(name);
    if (m_actions.next)
        m_actions.next();
}

// Returns to the full list of categories and drops the query; the stored answer stays as it is.
// The search field is silenced for the same reason as in tapItem().
void IntakeSelectPage::goBackToCategories()
{
    m_openCategory.reset();
    const QSignalBlocker quiet(m_search);
    m_search->clear();
    m_visibleItems = m_categories;
    showItems();
}

void IntakeSelectPage::toggleInfo()
{
    m_infoExpanded = !m_infoExpanded;
    m_infoChevron->setGlyph(m_infoExpanded ? IntakeGlyph::expandLess : IntakeGlyph::expandMore);
    if (m_infoExpanded) {
        // Set before show(), so the text does not flash at full height before the first step of
        // the animation.
        m_infoText->setMaximumHeight(0);
        m_infoText->show();
        m_infoFade->forward();
    } else {
        // The text stays visible for now; the status handler set up in the constructor hides it at
        // the end.
        m_infoFade->reverse();
    }
}
