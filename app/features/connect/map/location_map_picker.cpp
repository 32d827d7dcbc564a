/*
 * Shows the state of a LocationMapPickerController as a full-screen map with a search bar, a pin
 * and a radius panel, and passes the user's input back to it. Input goes to the controller, which
 * emits changed; render() then brings the widgets in line with the controller and ends in
 * layOut(). Camera requests travel separately, straight to the map. The controller's lookups start
 * when the screen is first shown. confirm() and close() share m_closed, so the screen ends once.
 */
#include "app/features/connect/map/location_map_picker.h"

#include "app/core/navigation/navigator.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/features/connect/map/glyph_button.h"
#include "app/features/connect/map/location_map_picker_controller.h"
#include "app/features/connect/map/location_radius_panel.h"
#include "app/features/connect/map/map_glyphs.h"
#include "app/features/connect/map/map_pin_overlay.h"
#include "app/features/connect/map/map_tile_loader.h"
#include "app/features/connect/map/slippy_map_view.h"
#include "app/features/connect/party_glyphs.h"
#include "app/features/connect/party_sheet_button.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

const char kSearchHint[] = "Search city, zip code, or address...";
constexpr int kPanelHeight = 236;

// The #card selector limits the border to the frame itself; a plain QFrame rule would also reach
// the labels inside, as QLabel is a QFrame. HexArgb keeps the colours' transparency.
QString cardSheet(const QColor& fill, const QColor& border, int radius)
{
    return QStringLiteral("QFrame#card { background: %1; border: 1px solid %2; border-radius: %3px; }")
        .arg(fill.name(QColor::HexArgb), border.name(QColor::HexArgb))
        .arg(radius);
}

QFrame* makeCard(const LocationMapPickerStyle& style, QWidget* parent)
{
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("card"));
    card->setStyleSheet(cardSheet(style.card, style.divider, style.cardRadius));
    return card;
}

} // namespace

LocationMapPicker::LocationMapPicker(std::optional<double> initialLatitude, std::optional<double> initialLongitude,
    double initialRadiusMiles, ResultCallback onResult, QWidget* parent)
    : QWidget(parent)
    , initialLatitude(initialLatitude)
    , initialLongitude(initialLongitude)
    , initialRadiusMiles(initialRadiusMiles)
    , onResult(std::move(onResult))
    , m_style(LocationMapPickerStyle::current())
    , m_controller(new LocationMapPickerController(initialLatitude, initialLongitude, initialRadiusMiles, this))
    , m_loader(MapTileLoader::createDefault(this))
{
    const LocationMapPickerStyle& style = m_style;
    m_map = new SlippyMapView(m_loader, style.map, this);
    // The map takes its start position before its signals are connected, so this move does not
    // reach the controller as a drag by the user.
    m_map->moveTo(m_controller->latitude(), m_controller->longitude(),
        LocationMapPickerController::zoomForRadius(m_controller->radiusMiles()));
    // The map fills the whole screen and the panel covers its lowest 236 pixels, so the map is
    // told how much is hidden.
    m_map->setBottomInset(kPanelHeight);
    connect(m_map, &SlippyMapView::moved, m_controller, &LocationMapPickerController::onMapMoved);
    connect(m_map, &SlippyMapView::moveEnded, m_controller, &LocationMapPickerController::onMapMoveEnded);

    // The top bar.
    m_bar = makeCard(style, this);
    auto* bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(4, 2, 4, 2);
    bar->setSpacing(4);
    m_back = new GlyphButton(nullptr, 44, 22, m_bar);
    // In search mode the button leads back to the map view, and a further press closes the screen.
    // Clearing the field restarts the controller's search delay, which leaveSearchMode() then
    // stops.
    connect(m_back, &QAbstractButton::clicked, this, [this] {
        if (m_controller->isSearchMode()) {
            m_field->clear();
            m_controller->leaveSearchMode();
        } else {
            close();
        }
    });
    bar->addWidget(m_back);
    m_placeLine = plainLabel(m_bar);
    m_placeLine->setFont(style.placeText.font());
    m_placeLine->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter() turns a release on the place line into
    // entering search mode.
    m_placeLine->installEventFilter(this);
    bar->addWidget(m_placeLine, 1);
    m_field = new QLineEdit(m_bar);
    m_field->setPlaceholderText(QString::fromLatin1(kSearchHint));
    m_field->setFont(style.fieldText.font());
    m_field->setFrame(false);
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }")
                               .arg(style.fieldText.color.name()));
    // The text goes to the controller for a delayed search, while returnPressed below searches
    // without the delay.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_controller->onSearchTextChanged(text);
        m_clear->setVisible(m_controller->isSearchMode() && !text.isEmpty());
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] { m_controller->submitSearch(m_field->text()); });
    bar->addWidget(m_field, 1);
    const QColor muted = style.mutedIcon;
    m_clear = new GlyphButton(
        [muted](QPainter& p, const QRectF& r) { MaterialIcons::paint(p, r, MaterialIcon::cancel, muted); }, 40, 20,
        m_bar);
    // Emptying the field would clear the results only after the search delay; clearSearch()
    // removes them at once and stays in search mode.
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_field->clear();
        m_controller->clearSearch();
    });
    bar->addWidget(m_clear);
    const QColor accent = style.accent;
    m_searchButton = new GlyphButton(
        [accent](QPainter& p, const QRectF& r) { paintPartyGlyph(p, r, PartyGlyph::search, accent); }, 44, 22, m_bar);
    connect(m_searchButton, &QAbstractButton::clicked, m_controller, &LocationMapPickerController::enterSearchMode);
    bar->addWidget(m_searchButton);

    m_results = makeCard(style, this);
    m_resultsLayout = new QVBoxLayout(m_results);
    m_resultsLayout->setContentsMargins(8, 8, 8, 8);
    m_resultsLayout->setSpacing(0);

    m_hint = plainLabel(QStringLiteral("Drag the map to set your location"), this);
    m_hint->setFont(style.hintPill.font());
    m_hint->setAlignment(Qt::AlignCenter);
    // The pill floats over the map, so mouse events must pass through it or a drag begun there
    // would not move the map.
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 16px; padding: 0 16px; }")
                              .arg(style.pill.name(QColor::HexArgb), style.hintPill.color.name()));
    m_hint->setFixedHeight(32);

    m_pin = new MapPinOverlay(style, this);

    m_myLocation = new GlyphButton(nullptr, style.myLocationSize + 8, 24, this);
    m_myLocation->setDisc(style.card, style.cardShadow);
    connect(m_myLocation, &QAbstractButton::clicked, this, [this] {
        if (!m_controller->isLocating())
            m_controller->goToMyLocation();
    });
    m_locatingSpinner = new CircularProgressIndicator(style.accent, 2.5, 22.0, m_myLocation);
    // The spinner lies on the button; presses pass through it to the button, whose handler ignores
    // them while a position is being sought.
    m_locatingSpinner->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_panel = new LocationRadiusPanel(style, this);
    connect(m_panel, &LocationRadiusPanel::radiusChosen, m_controller, &LocationMapPickerController::setRadius);
    connect(m_panel, &LocationRadiusPanel::rangeToggled, m_controller, &LocationMapPickerController::toggleWideRange);
    connect(m_panel, &LocationRadiusPanel::confirmed, this, &LocationMapPicker::confirm);

    connect(m_controller, &LocationMapPickerController::changed, this, &LocationMapPicker::render);
    connect(m_controller, &LocationMapPickerController::snackBar, this, &LocationMapPicker::showSnackBar);
    connect(m_controller, &LocationMapPickerController::cameraRequested, m_map, &SlippyMapView::moveTo);
    // Nothing has emitted changed yet, so this first call hides the search widgets and gives the
    // back and location buttons their glyphs.
    render();
}

LocationMapPicker::~LocationMapPicker() = default;

QString LocationMapPicker::placeLineText() const
{
    return m_placeLine->text();
}

bool LocationMapPicker::isResultsCardShown() const
{
    return m_results->isVisible();
}

bool LocationMapPicker::isAreaBubbleShown() const
{
    return m_pin->isBubbleShown();
}

void LocationMapPicker::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget receives a show event each time it reappears; the flag keeps the lookups from
    // starting again.
    if (!m_started) {
        m_started = true;
        m_controller->start();
    }
}

bool LocationMapPicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_placeLine && event->type() == QEvent::MouseButtonRelease) {
        m_controller->enterSearchMode();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Brings the widgets in line with the controller after any change, including each step of a map
// drag. It must not cause another changed signal itself, or it would call itself again.
void LocationMapPicker::render()
{
    const LocationMapPickerController& c = *m_controller;
    const LocationMapPickerStyle& style = m_style;
    const bool searching = c.isSearchMode();
    const QColor icon = style.icon;
    m_back->setGlyph([icon, searching](QPainter& p, const QRectF& r) {
        MaterialIcons::paint(p, r, searching ? MaterialIcon::close : MaterialIcon::arrow_back, icon);
    });
    m_placeLine->setVisible(!searching);
    m_searchButton->setVisible(!searching);
    // isHidden() tells whether the field itself was hidden, whatever its parents' state. Focus is
    // thus set when the field appears and not again at later renders.
    const bool wasHidden = m_field->isHidden();
    m_field->setVisible(searching);
    m_clear->setVisible(searching && !m_field->text().isEmpty());
    if (searching && wasHidden)
        m_field->setFocus();
    // Choosing a result leaves search mode in the controller alone, so the old text is removed
    // here. Unblocked, clear() would report a text change, start the search delay again and
    // re-enter render().
    if (!searching && !m_field->text().isEmpty()) {
        const QSignalBlocker block(m_field);
        m_field->clear();
    }

    const QString unknown = QString::fromLatin1(LocationMapPickerController::kUnknownLocation);
    // The controller stores kUnknownLocation when a lookup fails. It counts as no name here, so
    // the line falls back to the search hint.
    const bool named = !c.placeName().isEmpty() && c.placeName() != unknown;
    QString line;
    TextStyle lineStyle = style.placeHint;
    if (c.isLookingUp()) {
        line = QStringLiteral("Finding location...");
    } else if (named) {
        line = c.placeName();
        lineStyle = style.placeText;
    } else {
        line = QString::fromLatin1(kSearchHint);
    }
    m_placeLine->setText(line);
    m_placeLine->setStyleSheet(QStringLiteral("QLabel { color: %1; }").arg(lineStyle.color.name()));

    // The card must be shown or hidden before rebuildResults(), which reads its visibility. A
    // finished search without results hides the card.
    m_results->setVisible(searching && (c.isSearching() || !c.searchResults().isEmpty()));
    rebuildResults();

    m_pin->setBusy(c.isMoving() || c.isLookingUp());
    m_map->setCircle(c.latitude(), c.longitude(), c.radiusMiles());
    m_map->setDevicePosition(c.devicePosition());

    const bool locating = c.isLocating();
    m_locatingSpinner->setVisible(locating);
    const QColor locationColour = c.devicePosition() ? style.myLocationKnown : style.mutedIcon;
    m_myLocation->setGlyph(
        locating ? GlyphButton::Glyph() : GlyphButton::Glyph([locationColour](QPainter& p, const QRectF& r) {
            paintMapGlyph(p, r, MapGlyph::myLocation, locationColour);
        }));
    m_panel->showRadius(c.radiusMiles(), c.sliderMaximum(), c.radiusText());
    // The height of the results card may have changed, and the hint pill below depends on it.
    layOut();
}

// Fills the card from scratch: a single spinner while a search runs, otherwise one row per result
// with a thin line between rows. Three results thus give three rows and two lines.
void LocationMapPicker::rebuildResults()
{
    while (QLayoutItem* item = m_resultsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!m_results->isVisible())
        return;
    const LocationMapPickerController& c = *m_controller;
    if (c.isSearching()) {
        m_resultsLayout->addWidget(
            new CircularProgressIndicator(m_style.accent, 2.5, 24.0, m_results), 0, Qt::AlignCenter);
        return;
    }
    for (int i = 0; i < c.searchResults().size(); ++i) {
        if (i > 0) {
            auto* divider = new QFrame(m_results);
            divider->setFixedHeight(1);
            divider->setStyleSheet(QStringLiteral("background: %1;").arg(m_style.divider.name(QColor::HexArgb)));
            m_resultsLayout->addWidget(divider);
        }
        auto* row = new PartySheetButton(
            c.searchResults().at(i).name, { .label = m_style.resultText, .height = 44 }, m_results);
        // The row remembers its index, not the result. That holds because each change of the
        // result list is followed by changed, which rebuilds the rows.
        connect(row, &QAbstractButton::clicked, m_controller, [this, i] { m_controller->chooseResult(i); });
        m_resultsLayout->addWidget(row);
    }
}

// Places the children by hand, as they overlap the map. From the top, the bar, the results card if
// shown and the hint pill follow one another through "below"; the panel and the location button
// are measured from the bottom edge.
void LocationMapPicker::layOut()
{
    const int margin = m_style.sideMargin;
    m_map->setGeometry(rect());
    m_bar->setGeometry(margin, margin, width() - 2 * margin, m_style.barHeight);
    int below = m_bar->geometry().bottom() + 8;
    if (m_results->isVisible()) {
        // The card grows with its rows up to the style's limit.
        const int height = std::min(m_style.resultsMaxHeight, m_results->sizeHint().height());
        m_results->setGeometry(margin, below, width() - 2 * margin, height);
        below = m_results->geometry().bottom() + 8;
    }
    const int hintWidth = m_hint->sizeHint().width() + 8;
    m_hint->setGeometry((width() - hintWidth) / 2, below + 4, hintWidth, m_hint->height());
    m_pin->placeTipAt(rect().center());
    m_panel->setGeometry(0, height() - kPanelHeight, width(), kPanelHeight);
    const int button = m_myLocation->width();
    // On a screen 800 high a 50 pixel button lands at 800 - 236 - 50 - 8 = 506 and ends 8 pixels
    // above the panel.
    m_myLocation->move(width() - margin - button, height() - kPanelHeight - button - 8);
    // The spinner sits 2 pixels above the button's middle because the disc is drawn higher than
    // the button's centre: a 50 pixel button puts it at 14, 12.
    m_locatingSpinner->setGeometry((button - 22) / 2, (button - 26) / 2, 22, 22);
    // The card was created before the hint, pin, button and panel, so those would otherwise be
    // drawn over it.
    m_results->raise();
}

void LocationMapPicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layOut();
}

// Hands over the controller's current values and then closes. The place name goes out as it
// stands: empty if no lookup has finished yet, or kUnknownLocation after a failed one. Once the
// screen is closed, a further press does nothing.
void LocationMapPicker::confirm()
{
    if (m_closed)
        return;
    const LocationMapPickerController& c = *m_controller;
    if (onResult)
        onResult(c.latitude(), c.longitude(), c.placeName(), c.radiusMiles());
    close();
}

// Hides QWidget::close(), so calls in this class leave through the navigator. The pop happens only
// while this is the current screen; otherwise it would remove another one.
void LocationMapPicker::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (Navigator* navigator = Navigator::of(this); navigator && navigator->currentScreen() == this)
        navigator->pop();
}

void LocationMapPicker::showSnackBar(const QString& message, qint64 durationMs)
{
    ScaffoldMessenger* messenger = ScaffoldMessenger::maybeOf(this);
    // Without a messenger above this widget the message goes to the debug log.
    if (!messenger) {
        qDebug().noquote() << QStringLiteral("[LocationMapPicker] ") + message;
        return;
    }
    ScaffoldMessenger::SnackBar snackBar;
    snackBar.message = message;
    snackBar.durationMs = durationMs;
    messenger->showSnackBar(snackBar);
}
