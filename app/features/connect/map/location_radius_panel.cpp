/*
 * Builds the sheet's controls, paints its background, and turns user input into signals. The panel
 * decides nothing itself: a drag or a click goes out as a signal, and the owner answers through
 * showRadius, which sets the slider, the pill and the upper bound together. A flag held during
 * showRadius keeps that answer from coming back as a new choice. The slider works in whole miles,
 * while the owner's radius may be fractional.
 */
#include "app/features/connect/map/location_radius_panel.h"

#include "app/features/connect/map/radius_range_control.h"
#include "app/features/connect/party_sheet_button.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kRadiusHandleArea = 22;

// The colour goes in through the palette because a QFont carries none.
QLabel* panelLabel(const QString& text, const TextStyle& style, QWidget* parent)
{
    auto* label = plainLabel(text, parent);
    label->setFont(style.font());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, style.color);
    label->setPalette(palette);
    return label;
}

} // namespace

// The pill and the upper bound get their values from showRadius, and the slider has Qt's default
// range until then, so call it once before the panel is seen.
LocationRadiusPanel::LocationRadiusPanel(const LocationMapPickerStyle& style, QWidget* parent)
    : QWidget(parent)
    , m_style(style)
{
    auto* layout = new QVBoxLayout(this);
    // Content starts 28 pixels down (22 + 6), which keeps it clear of the handle painted at 10 to
    // 14.
    layout->setContentsMargins(20, kRadiusHandleArea + 6, 20, 20);
    layout->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->addWidget(panelLabel(QStringLiteral("Search Radius"), style.panelTitle, this));
    header->addStretch();
    m_radius = panelLabel(QString(), style.radiusPill, this);
    m_radius->setAlignment(Qt::AlignCenter);
    m_radius->setContentsMargins(12, 4, 12, 4);
    // HexArgb keeps the tint's alpha in the style sheet; the plain colour name would drop it and
    // give a solid fill.
    m_radius->setStyleSheet(QStringLiteral("QLabel { background: %1; border-radius: 14px; }")
                                .arg(style.radiusPillFill.name(QColor::HexArgb)));
    header->addWidget(m_radius);
    layout->addLayout(header);

    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setFixedHeight(32);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    // The negative margin lets the 20-pixel handle stand out of the 4-pixel groove: 4 + 2 * 8 =
    // 20. Change the three sizes together.
    m_slider->setStyleSheet(
        QStringLiteral("QSlider::groove:horizontal { height: 4px; border-radius: 2px; background: %1; }"
                       "QSlider::sub-page:horizontal { height: 4px; border-radius: 2px; background: %2; }"
                       "QSlider::handle:horizontal { width: 20px; height: 20px; margin: -8px 0; border-radius: 10px; "
                       "background: %2; }")
            .arg(style.divider.name(QColor::HexArgb), style.accent.name(QColor::HexArgb)));
    connect(m_slider, &QSlider::valueChanged, this, [this](int value) {
        // Values set by showRadius must cause neither a haptic tick nor a radiusChosen.
        if (m_showing)
            return;
        HapticFeedback::selectionClick();
        emit radiusChosen(value);
    });
    layout->addWidget(m_slider);

    auto* bounds = new QHBoxLayout;
    m_lower = panelLabel(QStringLiteral("1 mi"), style.bound, this);
    bounds->addWidget(m_lower);
    bounds->addStretch();
    m_toggle = new RadiusRangeControl(
        { .bound = style.bound, .toggle = style.toggle, .toggleFill = style.radiusPillFill }, this);
    connect(m_toggle, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::lightImpact();
        emit rangeToggled();
    });
    bounds->addWidget(m_toggle);
    layout->addLayout(bounds);
    layout->addSpacing(4);

    // A radius of half the height gives the button fully round ends.
    m_confirm = new PartySheetButton(QStringLiteral("Confirm Location"),
        { .label = style.confirm, .fill = style.accent, .height = 52, .radius = 26 }, this);
    m_confirm->setCursor(Qt::PointingHandCursor);
    connect(m_confirm, &QAbstractButton::clicked, this, [this] {
        HapticFeedback::mediumImpact();
        emit confirmed();
    });
    layout->addWidget(m_confirm);
}

// Maximum must be at least 1, since std::clamp needs its bounds in order. With a maximum of 15, a
// radius of 7.6 puts the slider at 8 and a radius of 40 puts it at 15; the pill shows radiusText
// as given.
void LocationRadiusPanel::showRadius(double radiusMiles, double maximum, const QString& radiusText)
{
    // The flag has to be up before setRange, not just setValue: shrinking the range from 50 to 15
    // with the slider at 40 already moves it to 15 and fires valueChanged.
    m_showing = true;
    m_slider->setRange(1, int(maximum));
    m_slider->setValue(int(qRound(std::clamp(radiusMiles, 1.0, maximum))));
    m_showing = false;
    m_radius->setText(radiusText);
    // 15 is the narrow range's end, so a maximum of 50 counts as wide and offers "Less".
    const bool wide = maximum > 15;
    m_toggle->showRange(
        QStringLiteral("%1 mi").arg(int(maximum)), wide ? QStringLiteral("Less") : QStringLiteral("More"), wide);
}

QString LocationRadiusPanel::radiusText() const
{
    return m_radius->text();
}

QString LocationRadiusPanel::upperBoundText() const
{
    return m_toggle->boundText();
}

void LocationRadiusPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = m_style.panelRadius;
    QPainterPath sheet;
    // The shape runs one corner radius past the widget's bottom, where it is clipped, so just the
    // top corners look round.
    sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, radius), radius, radius);
    painter.fillPath(sheet, m_style.card);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_style.handle);
    painter.drawRoundedRect(QRectF(width() / 2.0 - 20, 10, 40, 4), 2, 2);
}
