#include "app/core/design/components/c_scaffold_sheet.h"

#include "app/core/design/components/c_colors.h"
#include "app/core/design/components/header_icon_button.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/decorated_box.h"

#include <QGridLayout>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {
constexpr int kHeaderHeight = 60;
constexpr int kBackInset = 8;
constexpr double kPanelRadius = 20;
} // namespace

CScaffoldSheet::CScaffoldSheet(const QString& title, QWidget* body, bool isLoading, QWidget* parent)
    : QWidget(parent)
    , m_body(body)
{
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, argb(CColors::magenta));
    setPalette(palette);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("header"));
    header->setFixedHeight(kHeaderHeight);
    m_back = new HeaderIconButton(
        MaterialIcon::arrow_back_ios_new, [this] { emit backRequested(); }, header);
    m_back->setObjectName(QStringLiteral("backButton"));
    m_title = new StyledText(title, AppTypography::pageTitle(), header);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(false);
    // One cell holds both, with even insets, so the title centres on the page.
    auto* headerLayout = new QGridLayout(header);
    headerLayout->setContentsMargins(kBackInset, 0, kBackInset, 0);
    headerLayout->addWidget(m_back, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    headerLayout->addWidget(m_title, 0, 0, Qt::AlignCenter);

    auto* content = new QWidget;
    m_content = new QStackedLayout(content);
    m_spinner = new CircularProgressIndicator(argb(CColors::magenta), 4, 36);
    auto* spinnerHolder = new QWidget;
    auto* spinnerLayout = new QVBoxLayout(spinnerHolder);
    spinnerLayout->addWidget(m_spinner, 0, Qt::AlignCenter);
    m_content->addWidget(body ? body : new QWidget);
    m_content->addWidget(spinnerHolder);

    BoxDecoration panelLook;
    panelLook.color = TalvioTheme::scaffoldBg();
    panelLook.borderRadius = BorderRadius::top(kPanelRadius);
    auto* panel = new DecoratedBox(content, panelLook);
    panel->setObjectName(QStringLiteral("panel"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(panel, 1);
    setLoading(isLoading);
}

QString CScaffoldSheet::title() const
{
    return m_title->text();
}

void CScaffoldSheet::setLoading(bool loading)
{
    m_loading = loading;
    m_content->setCurrentIndex(loading ? 1 : 0);
}
