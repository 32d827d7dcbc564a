/*
 * Shows the language grid, applies a tapped choice and then closes itself. The constructor builds
 * the header and cards, fills in the texts, marks the stored language and starts the entrance
 * animation. A tap runs selectLanguage, which marks the card, changes the app's language through
 * the provider, stores the code and, after a short delay, pops the screen. m_languages and m_cards
 * run in parallel, with the same index meaning the same language. Locale and parent changes lead
 * back to retranslate, so the texts can change while the screen is open.
 */
#include "app/features/account/modern_language_picker_screen.h"

#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/core/navigation/navigator.h"
#include "app/features/account/language_card.h"
#include "app/features/account/language_picker_style.h"
#include "app/l10n/app_localizations.h"
#include "app/l10n/app_localizations_delegate.h"
#include "app/providers/language_provider.h"
#include "app/utils/exception_text.h"
#include "app/utils/preferences.h"
#include "app/widgets/clear_scroll_area.h"
#include "app/widgets/common_functions.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/animation_controller.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScroller>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Falls back to the English table when no localizations are found for the widget, as can happen
// while the screen has no parent yet. The ParentChange handling in changeEvent fetches the texts
// again later.
const AppLocalizations& pickerLocalizations(const QWidget* context)
{
    const AppLocalizations* table = AppLocalizations::of(context);
    return table ? *table : lookupAppLocalizations(QStringLiteral("en"));
}

} // namespace

ModernLanguagePickerScreen::ModernLanguagePickerScreen(QWidget* parent)
    : QWidget(parent)
    , m_languages(ModelLanguages::all())
{
    const LanguagePickerStyle& s = LanguagePickerStyle::standard();
    setObjectName(QStringLiteral("ModernLanguagePickerScreen"));

    auto* page = new QHBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    m_content = new QWidget(this);
    m_content->setMaximumWidth(s.maxContentWidth);
    page->addWidget(m_content);
    // The effect sits on the content, not on the screen itself, so the background filled in
    // paintEvent stays opaque while the header and cards fade in.
    m_fade = new QGraphicsOpacityEffect(m_content);
    m_content->setGraphicsEffect(m_fade);

    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(0);

    // The header: back, then the title over the subtitle.
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    auto* back = new RoundIconButton(
        MaterialIcon::arrow_back_ios_new, 20, 44, s.headerIcon,
        [this] {
            if (Navigator* navigator = Navigator::of(this))
                navigator->pop();
        },
        m_content);
    back->setObjectName(QStringLiteral("backButton"));
    back->setHapticOnTap(true);
    header->addWidget(back, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 6, 8, 0);
    texts->setSpacing(4);
    m_title = new StyledText(QString(), s.title, m_content);
    m_title->setObjectName(QStringLiteral("languageTitle"));
    m_subtitle = new StyledText(QString(), s.subtitle, m_content);
    m_subtitle->setObjectName(QStringLiteral("languageSubtitle"));
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    header->addLayout(texts, 1);
    column->addLayout(header);
    column->addSpacing(20);

    auto* scroll = new QScrollArea(m_content);
    auto* grid = new QWidget;
    auto* gridLayout = new QGridLayout(grid);
    gridLayout->setContentsMargins(4, 4, 4, 24);
    gridLayout->setHorizontalSpacing(s.gridSpacing);
    gridLayout->setVerticalSpacing(s.gridSpacing);
    // Cards fill the grid row by row, two to a row: index 5 lands in row 2, column 1. Each is
    // appended in the order of m_languages, which markSelected relies on when it uses one index
    // for both lists.
    for (int i = 0; i < m_languages.size(); ++i) {
        auto* card = new LanguageCard(m_languages[i], grid);
        card->setFixedHeight(s.cardHeight);
        const QString code = m_languages[i].code;
        connect(card, &QAbstractButton::clicked, this, [this, code] { selectLanguage(code); });
        gridLayout->addWidget(card, i / 2, i % 2);
        m_cards.append(card);
    }
    gridLayout->setColumnStretch(0, 1);
    gridLayout->setColumnStretch(1, 1);
    setClearScrollContent(scroll, grid);
    // Lets the grid be dragged with the left mouse button as well as scrolled in the usual ways.
    QScroller::grabGesture(scroll->viewport(), QScroller::LeftMouseButtonGesture);
    column->addWidget(scroll, 1);

    // Both calls need the labels and all cards to exist. The cards are still hidden at this point,
    // so the stored language is marked without an animation.
    retranslate();
    loadCurrentLanguage();

    m_animationController = new AnimationController(s.entranceMs, this);
    connect(
        m_animationController, &AnimationController::valueChanged, this, &ModernLanguagePickerScreen::applyEntrance);
    // Puts the content in its starting state, transparent and shifted down, before the first frame
    // can show it at full opacity.
    applyEntrance(0.0);
    m_animationController->forward();
}

void ModernLanguagePickerScreen::applyEntrance(double value)
{
    // At value 0 the content is fully transparent with a top margin of entranceOffset, 30 pixels;
    // at 1 it is opaque with no margin. Opacity and position follow different curves over the same
    // time.
    const LanguagePickerStyle& s = LanguagePickerStyle::standard();
    m_fade->setOpacity(Curves::easeInOut.transform(value));
    const int offset = qRound(s.entranceOffset * (1.0 - Curves::easeOutCubic.transform(value)));
    layout()->setContentsMargins(0, offset, 0, 0);
    // Once the entrance is over the effect is switched off, so the content is painted directly
    // instead of through an offscreen image at every repaint.
    if (value >= 1.0)
        m_fade->setEnabled(false);
}

void ModernLanguagePickerScreen::loadCurrentLanguage()
{
    markSelected(Preferences::instance().getLanguageCode());
}

void ModernLanguagePickerScreen::markSelected(const QString& code)
{
    // Exactly the cards whose code matches are chosen and the rest cleared, so a code that is not
    // in the list leaves no card marked.
    m_selectedLanguageCode = code;
    for (int i = 0; i < m_languages.size(); ++i) {
        m_languages[i].selected = m_languages[i].code == code;
        m_cards[i]->setChosen(m_languages[i].selected);
    }
}

QString ModernLanguagePickerScreen::selectedBadgeText(const QString& localeLanguage)
{
    // Built once, on first use. English has no entry of its own: it gets the default word below,
    // as does any code not listed.
    static const QHash<QString, QString> words = {
        { QStringLiteral("es"), QStringLiteral("Seleccionado") },
        { QStringLiteral("fr"), QString::fromUtf8("Sélectionné") },
        { QStringLiteral("de"), QString::fromUtf8("Ausgewählt") },
        { QStringLiteral("zh"), QString::fromUtf8("已选择") },
        { QStringLiteral("ja"), QString::fromUtf8("選択済み") },
        { QStringLiteral("ko"), QString::fromUtf8("선택됨") },
        { QStringLiteral("hi"), QString::fromUtf8("चयनित") },
        { QStringLiteral("pt"), QStringLiteral("Selecionado") },
        { QStringLiteral("it"), QStringLiteral("Selezionato") },
        { QStringLiteral("ru"), QString::fromUtf8("Выбрано") },
        { QStringLiteral("ar"), QString::fromUtf8("محدد") },
        { QStringLiteral("pa"), QString::fromUtf8("ਚੁਣਿਆ ਗਿਆ") },
    };
    return words.value(localeLanguage, QStringLiteral("Selected"));
}

void ModernLanguagePickerScreen::retranslate()
{
    const AppLocalizations& texts = pickerLocalizations(this);
    m_title->setText(texts.language());
    m_subtitle->setText(texts.choose_language_message());
    // QLocale::name() gives forms such as es_ES, while the badge table is keyed by bare language
    // codes, so the name is converted first.
    const QString badge = selectedBadgeText(AppLocalizationsDelegate::canonicalLanguageCode(locale().name()));
    for (LanguageCard* card : std::as_const(m_cards))
        card->setBadgeText(badge);
}

void ModernLanguagePickerScreen::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // The app's language changed (or the screen moved under the app's view).
    if (event->type() == QEvent::LocaleChange || event->type() == QEvent::ParentChange)
        retranslate();
}

QCoro::Task<> ModernLanguagePickerScreen::selectLanguage(QString code)
{
    // The screen may be destroyed while the coroutine waits below, and this would then dangle. The
    // guarded pointer becomes null in that case and is the only handle used after the wait.
    QPointer<ModernLanguagePickerScreen> self(this);
    markSelected(code);
    try {
        LanguageProvider* provider = LanguageProvider::of(this);
        // A missing provider takes the same path as any other failure: the catch block shows the
        // message and the screen stays open.
        if (!provider)
            throw std::runtime_error("no language provider above the screen");
        // The order matters: if changing the language throws, the code is neither stored nor
        // reported to analytics, and no success message appears.
        provider->changeLanguage(code);
        Preferences::instance().saveLanguageCode(code);
        QString name;
        for (const ModelLanguages& language : std::as_const(m_languages)) {
            if (language.code == code) {
                name = language.name;
                break;
            }
        }
        MixpanelAnalyticsService::instance().track(QStringLiteral("settings_language_changed"),
            QVariantMap { { QStringLiteral("language_code"), code }, { QStringLiteral("language_name"), name },
                { QStringLiteral("source"), QStringLiteral("settings_screen") } });
        HapticFeedback::lightImpact();
        CommonFunction::showToast(QStringLiteral("Language changed to ") + name);
    } catch (...) {
        CommonFunction::showToast(
            QStringLiteral("Error changing language: ") + exceptionText(std::current_exception()));
        co_return;
    }
    // Leaves time to see the new selection. A second tap during the wait starts another run of
    // this coroutine; whichever resumes first closes the screen, and the other must then find it
    // gone or no longer on top.
    co_await Clock::delay(kCloseDelayMs);
    // Only while this screen is still the one on top: a back press in the meantime closed it.
    if (!self)
        co_return;
    // The navigator is looked up after the wait rather than kept from before it. Without the
    // comparison, pop() could close a different screen that is now on top.
    if (Navigator* navigator = Navigator::of(self); navigator && navigator->currentScreen() == self)
        navigator->pop();
}

void ModernLanguagePickerScreen::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), LanguagePickerStyle::standard().background);
}
