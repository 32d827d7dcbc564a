/*
 * Builds the page of testing options and keeps its controls in step with what is stored. The
 * constructor lays out the cards, looks the switches up by object name and then loads the stored
 * values. A click on a control ends in one of the setters, which write the value to its store,
 * copy it to the page's member, call refresh() to set the controls from the members, and report
 * the change to analytics. Since refresh() reads only members, a setter called from code moves the
 * controls just as a click does.
 */
#include "app/features/settings/developer_options_screen.h"

#include "app/api/api_endpoint_manager.h"
#include "app/config/feature_flags.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/features/settings/settings_page_frame.h"
#include "app/features/settings/settings_style.h"
#include "app/utils/preferences.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_painter.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// A radio choice in white: a ring, filled in its middle while chosen, and its label.
class DeveloperRadio final : public QAbstractButton {
public:
    DeveloperRadio(const QString& label, const SettingsStyle& style, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setText(label);
        setCheckable(true);
        // Radios under the same parent exclude each other, so both versions must sit in one card
        // for checking one to clear the other.
        setAutoExclusive(true);
        setCursor(Qt::PointingHandCursor);
    }
    QSize sizeHint() const override { return { 84, 36 }; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF ring(2, (height() - 20) / 2.0, 20, 20);
        painter.setPen(QPen(m_style.radioRing, 2));
        painter.setBrush(Qt::NoBrush);
        // The 2 px pen straddles its path, so the box is drawn in by 1 to keep the outer edge
        // within the 20 px ring.
        painter.drawEllipse(ring.adjusted(1, 1, -1, -1));
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(m_style.radioRing);
            painter.drawEllipse(ring.adjusted(5, 5, -5, -5));
        }
        TextPainter label(text(), m_style.developerCardTitle, 1);
        // The label starts at x = 32, ten past the ring's right edge at 22, and gets the rest: 84
        // - 32 = 52 px at the hinted width.
        label.layout(width() - 32);
        label.paint(painter, { 32, (height() - label.size().height()) / 2 });
    }

private:
    SettingsStyle m_style;
};

// A switch in white for the magenta page: a white track with a magenta thumb on the right while
// on, a faint track with a white thumb on the left while off.
class DeveloperSwitch final : public QAbstractButton {
public:
    DeveloperSwitch(const SettingsStyle& style, QWidget* parent = nullptr)
        : QAbstractButton(parent)
        , m_style(style)
    {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(52, 32);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF track(0, 0, width(), height());
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? m_style.radioRing : m_style.developerCardBorder);
        painter.drawRoundedRect(track, track.height() / 2, track.height() / 2);
        const double thumb = height() - 8;
        // At 52 by 32 the thumb is 24 wide, so x is 52 - 24 - 4 = 24 when on and 4 when off, with
        // a 4 px margin either way.
        const double x = isChecked() ? width() - thumb - 4 : 4;
        painter.setBrush(isChecked() ? m_style.developerPage : m_style.radioRing);
        painter.drawEllipse(QRectF(x, 4, thumb, thumb));
    }

private:
    SettingsStyle m_style;
};

// Wraps a layout in a rounded card and takes it over: setLayout hands the layout and its widgets
// to the card, which the caller must in turn place in a parent. The style rule selects by the
// card's object name, so the border and background don't spread to the child widgets.
QWidget* developerCard(const SettingsStyle& s, QLayout* content)
{
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("developerCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#developerCard { background: %1; border: 1px solid %2; border-radius: %3px; }")
                            .arg(cssColor(s.developerCard), cssColor(s.developerCardBorder))
                            .arg(s.developerCardRadius));
    content->setContentsMargins(16, 16, 16, 16);
    card->setLayout(content);
    return card;
}

} // namespace

DeveloperOptionsScreen::DeveloperOptionsScreen(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DeveloperOptionsScreen"));
    const SettingsStyle s = SettingsStyle::current();
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(s.pagePadding, s.pagePadding, s.pagePadding, s.pagePadding * 2);
    layout->setSpacing(16);
    layout->addWidget(new StyledText(QStringLiteral("⚠️ Warning"), s.developerWarning));
    auto* warning = new StyledText(QStringLiteral("These options are for development and testing purposes only. "
                                                  "Changing these settings may affect app functionality."),
        s.developerText);
    warning->setWordWrap(true);
    layout->addWidget(warning);
    layout->addSpacing(8);
    layout->addWidget(buildVersionCard());
    layout->addWidget(buildSwitchCard(QStringLiteral("mock_matching_mode"), QStringLiteral("Mock Matching Mode"),
        QStringLiteral("Use demo mode for Find My Match instead of real backend"),
        [this](bool value) { toggleMockMatchingMode(value); }));
    layout->addWidget(
        buildSwitchCard(QStringLiteral("always_show_intake"), QStringLiteral("Always Show Match Questionnaire"),
            QStringLiteral("Show profile setup questions before each video match (for demos)"),
            [this](bool value) { toggleAlwaysShowIntake(value); }));
    layout->addWidget(buildSwitchCard(QStringLiteral("dm_mock_data"), QStringLiteral("DM Mock Data"),
        QStringLiteral("Show fake messages in DM screens for testing and demos"),
        [this](bool value) { toggleDmMockData(value); }));
    auto* note = new StyledText(
        QStringLiteral("Note: App restart may be required for some changes to take effect."), s.developerNote);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addStretch(1);
    m_scaffold = settingsPageFrame(this, QStringLiteral("Developer Options"), content);

    // findChild searches only the page's descendants, so the lookups wait until settingsPageFrame
    // has taken content in. The names must match those given to buildSwitchCard above, because
    // refresh() uses the pointers without a null check.
    m_mockMatchingSwitch = findChild<QAbstractButton*>(QStringLiteral("mock_matching_mode"));
    m_alwaysShowIntakeSwitch = findChild<QAbstractButton*>(QStringLiteral("always_show_intake"));
    m_dmMockDataSwitch = findChild<QAbstractButton*>(QStringLiteral("dm_mock_data"));
    // Comes last because it ends in refresh(), which needs the three switch pointers and the
    // radios.
    loadPreferences();
}

DeveloperOptionsScreen::~DeveloperOptionsScreen() = default;

QWidget* DeveloperOptionsScreen::buildVersionCard()
{
    const SettingsStyle s = SettingsStyle::current();
    auto* column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(new StyledText(QStringLiteral("API Endpoint Version"), s.developerCardTitle));
    auto* line = new StyledText(QStringLiteral("Select which API version to use for chat"), s.developerCardLine);
    line->setWordWrap(true);
    column->addWidget(line);
    auto* choices = new QHBoxLayout;
    choices->setSpacing(24);
    for (const QString& version : { QStringLiteral("v2"), QStringLiteral("v3") }) {
        auto* radio = new DeveloperRadio(version, s);
        // refresh() compares this name with m_apiVersion, so it must be the exact version string
        // that gets stored.
        radio->setObjectName(version);
        // The lambda copies version, since the loop's list is gone by the time a click arrives.
        connect(radio, &QAbstractButton::clicked, this, [this, version] { setApiEndpointVersion(version); });
        m_versions << radio;
        choices->addWidget(radio);
    }
    choices->addStretch(1);
    column->addLayout(choices);
    return developerCard(s, column);
}

QWidget* DeveloperOptionsScreen::buildSwitchCard(
    const QString& name, const QString& title, const QString& line, std::function<void(bool)> onChanged)
{
    const SettingsStyle s = SettingsStyle::current();
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(new StyledText(title, s.developerCardTitle));
    auto* text = new StyledText(line, s.developerCardLine);
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    auto* control = new DeveloperSwitch(s);
    control->setObjectName(name);
    // The switch shows a value only once it is stored.
    connect(control, &QAbstractButton::clicked, this, [control, onChanged](bool checked) {
        // Qt has already flipped the switch when clicked arrives. From off, a click sends true:
        // this line puts the switch back to off, onChanged(true) stores the value, and refresh()
        // turns it on. setChecked doesn't emit clicked, so neither change calls this handler
        // again.
        control->setChecked(!checked);
        onChanged(checked);
    });
    row->addWidget(control, 0, Qt::AlignVCenter);
    return developerCard(s, row);
}

// Fills the members from their stores, using "v2" or false where the preferences hold no value. It
// bypasses the setters, so opening the page doesn't count as a change in analytics.
void DeveloperOptionsScreen::loadPreferences()
{
    Preferences& prefs = Preferences::instance();
    m_apiVersion = prefs.getString(QString::fromLatin1(ApiEndpointManager::kStorageKey)).value_or(QStringLiteral("v2"));
    m_mockMatchingMode = prefs.getBool(QString::fromLatin1(kMockMatchingKey)).value_or(false);
    m_alwaysShowIntake = prefs.getBool(QString::fromLatin1(kAlwaysShowIntakeKey)).value_or(false);
    m_dmMockData = FeatureFlags::isDmMockDataEnabled();
    refresh();
}

void DeveloperOptionsScreen::refresh()
{
    // Qt ignores unchecking the checked radio of an exclusive set. Going from v2 to v3, the call
    // on v2 does nothing and the call on v3 clears v2. A stored version other than these two
    // leaves both radios unchecked on loading.
    for (QAbstractButton* radio : m_versions)
        radio->setChecked(radio->objectName() == m_apiVersion);
    m_mockMatchingSwitch->setChecked(m_mockMatchingMode);
    m_alwaysShowIntakeSwitch->setChecked(m_alwaysShowIntake);
    m_dmMockDataSwitch->setChecked(m_dmMockData);
}

void DeveloperOptionsScreen::setApiEndpointVersion(const QString& version)
{
    Preferences::instance().setString(QString::fromLatin1(ApiEndpointManager::kStorageKey), version);
    // The manager instance is told as well as the store, so that both are given the same version.
    ApiEndpointManager::instance().setVersion(version);
    m_apiVersion = version;
    refresh();
    mixpanelAnalytics().track(
        QStringLiteral("api_endpoint_version_changed"), QVariantMap { { QStringLiteral("new_version"), version } });
}

// Stores the value before refresh() shows it. The old value isn't compared, so a repeated call
// with the same value is stored and tracked again.
void DeveloperOptionsScreen::toggleMockMatchingMode(bool value)
{
    Preferences::instance().setBool(QString::fromLatin1(kMockMatchingKey), value);
    m_mockMatchingMode = value;
    refresh();
    trackToggle(QStringLiteral("mock_matching_mode"), value);
}

void DeveloperOptionsScreen::toggleAlwaysShowIntake(bool value)
{
    Preferences::instance().setBool(QString::fromLatin1(kAlwaysShowIntakeKey), value);
    m_alwaysShowIntake = value;
    refresh();
    trackToggle(QStringLiteral("always_show_intake"), value);
}

void DeveloperOptionsScreen::toggleDmMockData(bool value)
{
    // Off drops the override, so the flag falls back to its default and no key stays behind.
    if (value)
        FeatureFlags::setOverride(QString::fromLatin1(kDmMockDataFlag), true);
    else
        FeatureFlags::removeOverride(QString::fromLatin1(kDmMockDataFlag));
    m_dmMockData = value;
    refresh();
    trackToggle(QStringLiteral("dm_mock_data"), value);
}

// Sends one event name for the three switches, told apart by option: turning mock matching on
// gives option "mock_matching_mode" and new_value true. The version choice has its own event.
void DeveloperOptionsScreen::trackToggle(const QString& option, bool value)
{
    mixpanelAnalytics().track(QStringLiteral("developer_option_toggled"),
        QVariantMap { { QStringLiteral("option"), option }, { QStringLiteral("new_value"), value } });
}

void DeveloperOptionsScreen::paintEvent(QPaintEvent*)
{
    // The style is read on each paint, while the cards keep the colours they were built with.
    QPainter(this).fillRect(rect(), SettingsStyle::current().developerPage);
}
