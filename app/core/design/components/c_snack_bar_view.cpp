#include "app/core/design/components/c_snack_bar_view.h"

#include "app/core/design/components/c_colors.h"
#include "app/core/design/styled_text.h"
#include "packages/design_system/foundation/box_shadow.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kSideMargin = 20;
constexpr int kBottomMargin = 16;
constexpr double kSnackBarViewRadius = 8;
// Room around the panel for its shadow, which floats it above the page.
constexpr int kSnackBarShadowRoom = 12;
const QMargins kPadding(16, 14, 16, 14);

const QList<BoxShadow>& floatingShadow()
{
    static const QList<BoxShadow> shadows {
        BoxShadow { argb(AppColors::shadowUmbra), QPointF(0, 3), 5, -1 },
        BoxShadow { argb(AppColors::shadowPenumbra), QPointF(0, 6), 10, 0 },
    };
    return shadows;
}

} // namespace

CSnackBarView::CSnackBarView(const QString& message, const QColor& background, MaterialIcon icon, QWidget* parent)
    : SnackBarView(parent)
    , m_background(background)
    , m_icon(icon)
{
    setObjectName(QStringLiteral("snackBar"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* iconView = new MaterialIconView(icon, 20, argb(CColors::white), this);
    m_message = new StyledText(message, CTextStyles::snackBarMessage(), this);
    m_message->setObjectName(QStringLiteral("message"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(
        kPadding + QMargins(kSnackBarShadowRoom, kSnackBarShadowRoom, kSnackBarShadowRoom, kSnackBarShadowRoom));
    row->setSpacing(8);
    row->addWidget(iconView, 0, Qt::AlignVCenter);
    row->addWidget(m_message, 1);
}

QString CSnackBarView::message() const
{
    return m_message->text();
}

QRect CSnackBarView::panelRect() const
{
    return rect().adjusted(kSnackBarShadowRoom, kSnackBarShadowRoom, -kSnackBarShadowRoom, -kSnackBarShadowRoom);
}

void CSnackBarView::place(const QSize& area)
{
    const int width = std::max(0, area.width() - 2 * kSideMargin) + 2 * kSnackBarShadowRoom;
    const int height = layout()->heightForWidth(width);
    setGeometry(
        kSideMargin - kSnackBarShadowRoom, area.height() - kBottomMargin - height + kSnackBarShadowRoom, width, height);
}

void CSnackBarView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF panel = QRectF(panelRect());
    BoxShadow::paint(painter, panel, kSnackBarViewRadius, floatingShadow());
    QPainterPath shape;
    shape.addRoundedRect(panel, kSnackBarViewRadius, kSnackBarViewRadius);
    painter.fillPath(shape, m_background);
}
