/*
 * Builds the scrolling sheet of preference cards and applies edits as they are made, without a
 * save button. A choice of mix or gender changes the sheet's own copy, then the controller, then
 * the stored preferences, and ends in refresh, which brings the widgets in line with the members.
 * Places and languages are not picked here: the sheet closes with kToLocation or kToLanguage and
 * leaves the next step to its caller. The intention text is the exception to immediate saving, as
 * it waits on a timer that can outlast the sheet.
 */
#include "app/features/connect/home/match_preferences_sheet.h"

#include "app/core/design/styled_text.h"
#include "app/features/connect/home/age_range_card.h"
#include "app/features/connect/home/connect_circle_button.h"
#include "app/features/connect/home/connect_glyphs.h"
#include "app/features/connect/home/connect_home_controller.h"
#include "app/features/connect/home/connect_home_style.h"
#include "app/features/connect/home/connect_scroll_area.h"
#include "app/features/connect/home/language_options.h"
#include "app/features/connect/home/preference_card.h"
#include "app/features/connect/home/preference_chip.h"
#include "app/utils/matching_preferences.h"
#include "app/utils/text_cut.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTextCursor>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The local-matching switch: an accent track with the knob at the right when on.
class LocalSwitch : public QWidget {
public:
    // The switch keeps no state: it asks isOn at every paint, so whoever changes the value must
    // also call update(), as refresh does. Both functions are called without a test and must not
    // be empty.
    LocalSwitch(std::function<bool()> isOn, std::function<void()> onTap, QWidget* parent)
        : QWidget(parent)
        , m_isOn(std::move(isOn))
        , m_onTap(std::move(onTap))
    {
        setObjectName(QStringLiteral("localSwitch"));
        setFixedSize(46, 28);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const ConnectHomeStyle& s = ConnectHomeStyle::standard();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = m_isOn();
        p.setPen(Qt::NoPen);
        p.setBrush(on ? s.accent : s.chipBorder);
        p.drawRoundedRect(QRectF(rect()), 14, 14);
        p.setBrush(s.buttonLabel.color);
        // On the 46 px track the knob's centre is at x = 32 when on and 14 when off; its radius of
        // 11 leaves a 3 px rim at either end.
        p.drawEllipse(QPointF(on ? width() - 14 : 14, 14), 11, 11);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (rect().contains(event->position().toPoint()))
            m_onTap();
    }

private:
    std::function<bool()> m_isOn;
    std::function<void()> m_onTap;
};

// Wraps a glyph as a drawing function for a card. The glyph is captured by value, so the function
// can outlive this call, and the colour is supplied by the caller at paint time.
PreferenceCard::Icon glyphIcon(ConnectGlyph glyph)
{
    return [glyph](QPainter& p, const QRectF& area, const QColor& color) { paintConnectGlyph(p, area, glyph, color); };
}

PreferenceCard::Icon materialIcon(MaterialIcon icon)
{
    return [icon](QPainter& p, const QRectF& area, const QColor& color) { MaterialIcons::paint(p, area, icon, color); };
}

// A row of equal chips.
QHBoxLayout* preferenceChipRow(const QList<PreferenceChip*>& chips)
{
    // Created without a parent; the addLayout call that receives the row takes ownership of it.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    for (PreferenceChip* chip : chips)
        row->addWidget(chip, 1);
    return row;
}

} // namespace

// The controller must not be null here, since its values are read at once. The later methods do
// test it, because it can go away while the sheet is open. The copies taken here are what the
// sheet displays, so a language changed elsewhere shows only in a newly built sheet.
MatchPreferencesSheet::MatchPreferencesSheet(ConnectHomeController* controller, QWidget* parent)
    : ConnectSheetFrame({ .panel = ConnectHomeStyle::standard().frostedPanel,
                            .barrier = ConnectHomeStyle::standard().sheetBarrier,
                            .maxHeightShare = 0.85,
                            .width = 520 },
        parent)
    , m_controller(controller)
    , m_localMode(controller->isLocalMode())
    , m_genderPreference(controller->genderPreference())
    , m_userGender(controller->userGender())
    , m_language(controller->preferredLanguage())
{
    const ConnectHomeStyle& s = ConnectHomeStyle::standard();
    setObjectName(QStringLiteral("matchPreferencesSheet"));
    // The sides have no margin, so the scroll area spans the whole sheet; the content below brings
    // its own 20 px.
    column()->setContentsMargins(0, 24, 0, 0);
    QScrollArea* scroll = makeConnectScrollArea(this);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* c = new QVBoxLayout(content);
    c->setContentsMargins(20, 4, 20, 24);
    c->setSpacing(12);

    // 1–2. Title, close and the note.
    auto* header = new QHBoxLayout;
    header->addWidget(new StyledText(QStringLiteral("Match Preferences"), s.sheetTitle.withSize(20), content), 1);
    auto* closeButton = new ConnectCircleButton(
        34,
        [](QPainter& p, const QRectF& area) {
            MaterialIcons::paint(p, area, MaterialIcon::close, ConnectHomeStyle::standard().buttonLabel.color);
        },
        [this] { close(this); }, content);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setAccessibleName(QStringLiteral("Close"));
    header->addWidget(closeButton);
    c->addLayout(header);
    auto* note = new StyledText(
        QStringLiteral("Preferences are best-effort based on availability. No guarantees on exact matches."),
        s.optionSubtitle.withSize(12), content);
    note->setWordWrap(true);
    c->addWidget(note);

    // 3–4. Local matching and the pin.
    m_localCard = new PreferenceCard(glyphIcon(ConnectGlyph::locationPin), QStringLiteral("Local Matching"),
        QStringLiteral("Match with people near you"), content);
    m_localCard->setObjectName(QStringLiteral("localCard"));
    // The switch reads m_localMode through the lambda, so there is no second copy of the state to
    // keep in step.
    m_localSwitch = new LocalSwitch([this] { return m_localMode; }, [this] { toggleLocal(); }, m_localCard);
    m_localCard->headerRow()->addWidget(m_localSwitch, 0, Qt::AlignVCenter);
    c->addWidget(m_localCard);
    auto* pin = new PreferenceCard(glyphIcon(ConnectGlyph::map), QString(), QString(), content);
    pin->setObjectName(QStringLiteral("pinRow"));
    pin->setOnTap([this] { tapPinRow(); });
    // The card is made with an empty title, and this label is kept so that refresh can write the
    // place and radius into it.
    m_pinText = pin->titleText();
    pin->headerRow()->addWidget(new StyledText(QStringLiteral("Change"), s.verseLink.withColor(s.accent), pin));
    m_pinRow = pin;
    c->addWidget(pin);

    // 5. Fellow Mix, with the gender question when a gendered mix needs it.
    m_mixCard = new PreferenceCard(
        materialIcon(MaterialIcon::people_outline), QStringLiteral("Fellow Mix"), QString(), content);
    m_mixCard->setObjectName(QStringLiteral("fellowMixCard"));
    // The order matters: refresh matches the chips to its own list of values by index, so a change
    // here has to be made there too. The value also forms the object name, as in "mix_more_women".
    const QList<std::pair<QString, QString>> mixes { { QStringLiteral("Balanced"), QStringLiteral("everyone") },
        { QStringLiteral("Prefer Women"), QStringLiteral("more_women") },
        { QStringLiteral("Prefer Men"), QStringLiteral("more_men") } };
    for (const auto& [label, value] : mixes) {
        auto* chip = new PreferenceChip(
            label, [this, value] { chooseGenderPreference(value); }, m_mixCard);
        chip->setObjectName(QStringLiteral("mix_") + value);
        m_mixChips << chip;
    }
    m_mixCard->column()->addLayout(preferenceChipRow(m_mixChips));
    m_genderQuestion = new QWidget(m_mixCard);
    m_genderQuestion->setObjectName(QStringLiteral("genderQuestion"));
    auto* question = new QVBoxLayout(m_genderQuestion);
    question->setContentsMargins(0, 4, 0, 0);
    question->setSpacing(8);
    question->addWidget(new StyledText(
        QStringLiteral("To personalize matches, what's your gender?"), s.optionSubtitle, m_genderQuestion));
    // These chips are not kept in a member, because they never show a selection: an answer clears
    // m_askOwnGender instead.
    QList<PreferenceChip*> answers;
    for (const QString& label : { QStringLiteral("Male"), QStringLiteral("Female"), QStringLiteral("Other") }) {
        auto* chip = new PreferenceChip(
            label, [this, label] { answerGender(label); }, m_genderQuestion);
        chip->setObjectName(QStringLiteral("gender_") + label.toLower());
        answers << chip;
    }
    question->addLayout(preferenceChipRow(answers));
    m_mixCard->column()->addWidget(m_genderQuestion);
    c->addWidget(m_mixCard);

    // 6. Age range.
    m_ageCard = new AgeRangeCard(controller, content);
    c->addWidget(m_ageCard);

    // 7. Language.
    m_languageRow
        = new PreferenceCard(materialIcon(MaterialIcon::language), QStringLiteral("Language"), QString(), content);
    m_languageRow->setObjectName(QStringLiteral("languageRow"));
    m_languageRow->setOnTap([this] { tapLanguageRow(); });
    auto* chevron = new MaterialIconView(MaterialIcon::chevron_right, 22, s.optionSubtitle.color, m_languageRow);
    m_languageRow->headerRow()->addWidget(chevron, 0, Qt::AlignVCenter);
    c->addWidget(m_languageRow);

    // 8. Match intention: made once, so it keeps what is typed while the rest changes.
    auto* intention = new PreferenceCard(materialIcon(MaterialIcon::auto_awesome), QStringLiteral("Match Intention"),
        QStringLiteral("Experimental · AI-assisted matching based on what you seek"), content);
    m_intention = new QPlainTextEdit(intention);
    m_intention->setObjectName(QStringLiteral("intentionField"));
    m_intention->setPlaceholderText(QStringLiteral("e.g., deep conversations about faith, meeting people my age..."));
    // The text is set before textChanged is connected, so filling the field neither counts as an
    // edit nor schedules a save.
    m_intention->setPlainText(TextCut::leftCharacters(controller->intentionText(), kIntentionLimit));
    m_intention->moveCursor(QTextCursor::End);
    // Tab moves the focus to the next control instead of typing a tab character into the text.
    m_intention->setTabChangesFocus(true);
    m_intention->setFrameShape(QFrame::NoFrame);
    m_intention->setFont(s.optionSubtitle.withSize(14).font());
    // HexArgb writes the colours as #AARRGGBB; the default form of name() would drop the alpha and
    // make translucent colours solid.
    m_intention->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 12px; color: %3; "
                       "padding: 4px 6px; }")
            .arg(s.optionFill.name(QColor::HexArgb), s.cardBorder.name(QColor::HexArgb),
                s.optionTitle.color.name(QColor::HexArgb)));
    QPalette palette = m_intention->palette();
    palette.setColor(QPalette::PlaceholderText, s.optionSubtitle.color);
    m_intention->setPalette(palette);
    const int line = QFontMetrics(m_intention->font()).lineSpacing();
    // Room for two lines plus 16 px for the surrounds: with a line spacing of 17 that is 2 * 17 +
    // 16 = 50 px. Longer text still scrolls with the cursor, though no bar is shown.
    m_intention->setFixedHeight(2 * line + 16);
    m_intention->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    intention->column()->addWidget(m_intention);
    m_counter = new StyledText(QString(), s.optionSubtitle.withSize(11), intention);
    m_counter->setObjectName(QStringLiteral("intentionCounter"));
    m_counter->setAlignment(Qt::AlignRight);
    intention->column()->addWidget(m_counter);
    connect(m_intention, &QPlainTextEdit::textChanged, this, &MatchPreferencesSheet::onIntentionEdited);
    c->addWidget(intention);

    // Kept for sizeHint, which measures the content itself and not the scroll area around it.
    m_content = content;
    scroll->setWidget(content);
    column()->addWidget(scroll);
    // Comes last because it uses widgets from nearly every card and fills in the texts and
    // visibility left open above.
    refresh();
}

QSize MatchPreferencesSheet::sizeHint() const
{
    // The scroll area would offer only a few lines: ask for the whole content, up to the cap.
    int height = column()->contentsMargins().top() + m_content->sizeHint().height();
    // In a host 1000 px high the cap is 850: content that wants 1100 gets 850 and scrolls, while
    // content that wants 600 gets 600. Without a parent there is no cap.
    if (const QWidget* host = parentWidget())
        height = std::min(height, int(host->height() * look().maxHeightShare));
    return { look().width, height };
}

QString MatchPreferencesSheet::fellowMixSubtitle(const QString& preference)
{
    if (preference == QLatin1String("more_women"))
        return QStringLiteral("Ok, we'll match you with slightly more women");
    if (preference == QLatin1String("more_men"))
        return QStringLiteral("Ok, we'll match you with slightly more men");
    // Covers "everyone" and also any value not known here.
    return QStringLiteral("Who you'd like to fellowship with");
}

// The two directions differ. Switching off is applied in place, while switching on closes the
// sheet and leaves m_localMode false, so the switch never shows on before a place exists.
void MatchPreferencesSheet::toggleLocal()
{
    HapticFeedback::lightImpact();
    if (!m_localMode) {
        // Local matching starts only once a place has been picked.
        close(this, QString::fromLatin1(kToLocation));
        return;
    }
    m_localMode = false;
    if (m_controller)
        m_controller->setLocalMode(false);
    // With m_localMode now false, this also hides the pin row.
    refresh();
}

void MatchPreferencesSheet::tapPinRow()
{
    HapticFeedback::lightImpact();
    // The same result as switching local matching on, so changing a place and picking the first
    // one take the same path.
    close(this, QString::fromLatin1(kToLocation));
}

void MatchPreferencesSheet::chooseGenderPreference(const QString& preference)
{
    m_genderPreference = preference;
    // The question appears only for a gendered mix while the user's own gender is unknown:
    // "more_women" with an empty m_userGender asks, "everyone" does not. Going back to "everyone"
    // withdraws a question still open.
    m_askOwnGender = preference != QLatin1String("everyone") && m_userGender.isEmpty();
    if (m_controller)
        m_controller->setGenderPreference(preference);
    MatchingPreferences::instance().saveGenderPreference(preference);
    refresh();
}

void MatchPreferencesSheet::answerGender(const QString& label)
{
    // The button label doubles as the stored value once lower-cased: "Female" is saved as
    // "female". As m_userGender is no longer empty, later changes of the mix do not ask again.
    m_userGender = label.toLower();
    m_askOwnGender = false;
    if (m_controller)
        m_controller->setUserGender(m_userGender);
    MatchingPreferences::instance().saveUserGender(m_userGender);
    refresh();
}

void MatchPreferencesSheet::tapLanguageRow()
{
    // No haptic here, because openLanguagePicker gives one as it opens the picker.
    close(this, QString::fromLatin1(kToLanguage));
}

// Runs on every change of the text: cuts it to the limit, updates the counter and restarts the
// wait before saving. Only the wait needs the controller, so the limit and the counter keep
// working without it.
void MatchPreferencesSheet::onIntentionEdited()
{
    QString text = m_intention->toPlainText();
    if (text.size() > kIntentionLimit) {
        text = TextCut::leftCharacters(text, kIntentionLimit);
        // setPlainText would emit textChanged and enter this method again. The blocker lasts to
        // the end of this block; the cursor is then moved because setPlainText puts it back at the
        // start.
        const QSignalBlocker quiet(m_intention);
        m_intention->setPlainText(text);
        m_intention->moveCursor(QTextCursor::End);
    }
    m_counter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kIntentionLimit));
    if (!m_controller)
        return;
    Clock& clock = Clock::instance();
    // Each edit replaces the pending save. Typing "a", "ab", "abc" with pauses shorter than the
    // delay saves "abc" once.
    if (m_intentionTimer)
        clock.cancel(m_intentionTimer);
    // Tied to the tab, not the sheet: the last text typed is saved after the sheet has closed.
    QPointer<ConnectHomeController> tab = m_controller;
    // The text is captured by value because the field may be gone when the timer fires. The lambda
    // likewise uses neither this nor any member of the sheet.
    m_intentionTimer = clock.schedule(kIntentionDebounceMs, m_controller, [tab, text] {
        // If the controller has gone by then, the text is dropped and not stored either.
        if (!tab)
            return;
        tab->setIntentionText(text);
        MatchingPreferences::instance().saveIntentionText(text);
    });
}

// Sets every value outright instead of toggling it, so it can follow any change and be repeated
// without harm. It reads the sheet's copies, and from the controller only the pin and its radius.
void MatchPreferencesSheet::refresh()
{
    m_localCard->setHighlighted(m_localMode);
    m_localSwitch->update();
    const std::optional<QString> pinName = m_controller ? m_controller->localPinName() : std::nullopt;
    // Both conditions are needed: a pin may remain while local matching is off, and local matching
    // without a pin has no name to show.
    m_pinRow->setVisible(m_localMode && pinName.has_value());
    // The radius is rounded to whole miles, halves away from zero: a pin named "Riverside" with
    // 12.5 reads "Riverside  13 mi".
    if (pinName && m_controller)
        m_pinText->setText(
            *pinName + QStringLiteral("  ") + QString::number(std::lround(m_controller->localRadiusMiles())) + " mi");
    m_mixCard->subtitleText()->setText(fellowMixSubtitle(m_genderPreference));
    m_mixCard->subtitleText()->setVisible(true);
    // Same order as the chips were created in. A preference outside this list leaves all the chips
    // unselected.
    const QStringList values { QStringLiteral("everyone"), QStringLiteral("more_women"), QStringLiteral("more_men") };
    for (int i = 0; i < m_mixChips.size(); ++i)
        m_mixChips.at(i)->setSelected(values.at(i) == m_genderPreference);
    m_genderQuestion->setVisible(asksOwnGender());
    // "french" gives its flag and "French"; "any" gives the globe and "Any Language".
    m_languageRow->subtitleText()->setText(
        LanguageOptions::flag(m_language) + QLatin1Char(' ') + LanguageOptions::displayName(m_language));
    m_languageRow->subtitleText()->setVisible(true);
    // Needed for the opening text, which was set before onIntentionEdited was connected.
    m_counter->setText(QStringLiteral("%1/%2").arg(m_intention->toPlainText().size()).arg(kIntentionLimit));
}
