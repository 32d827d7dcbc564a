/*
 * Builds the page on which a user accepts the terms: rule cards in a scrolling list that fades at
 * its edges, links to the legal pages and the accepting button. The constructor fills the card
 * list and then calls build(), which turns it into widgets coloured from one Palette. A press on
 * the button runs accept(), which reports the event, stores the acceptance and then leaves the
 * page, through onAccept when there is one and otherwise by popping the navigator. The links start
 * a coroutine that does not touch the page and whose failures end in the debug log.
 */
#include "app/features/auth/terms_and_privacy.h"

#include "app/config/env_config.h"
#include "app/core/analytics/mixpanel_analytics_service.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/navigator.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/platform/plugin_registry.h"
#include "app/platform/url_launcher.h"
#include "app/utils/exception_text.h"
#include "app/utils/iso_date_time.h"
#include "app/utils/preferences.h"
#include "app/widgets/clear_scroll_area.h"
#include "packages/core/clock/clock.h"
#include "packages/core/haptics/haptic_feedback.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/foundation/round_icon_button.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// The page's colours as ready QColor values. termsPalette() fills them by position, so a field
// added or moved here has to be added or moved there too; two swapped fields would still compile,
// as they share one type.
struct Palette {
    QColor background;
    QColor text;
    QColor secondaryText;
    QColor cardFill;
    QColor cardBorder;
    QColor icon;
    QColor iconFill;
    QColor buttonFill;
    QColor buttonText;
};

// On the magenta page by day; by night on the theme's own background.
Palette termsPalette()
{
    // The theme is asked anew on each call. Only the background has two sources, the theme by
    // night and the auth page colour by day; the other colours come from the one table picked
    // here.
    const bool dark = TalvioTheme::isDark();
    const AuthStyle::TermsColors& c = dark ? AuthStyle::termsDark : AuthStyle::termsLight;
    return { dark ? TalvioTheme::scaffoldBg() : argb(AuthStyle::page), argb(c.text), argb(c.secondaryText),
        argb(c.cardFill), argb(c.cardBorder), argb(c.icon), argb(c.iconFill), argb(c.buttonFill), argb(c.buttonText) };
}

// Joins the configured site address and path as plain text and puts no slash in between, so path
// has to bring its own, as "/eula/" does.
QUrl page(const char* path)
{
    return QUrl(EnvConfig::websiteUrl() + QLatin1String(path));
}

// A rounded card: its icon in a tinted circle, the title, the text.
class RuleCard : public QWidget {
public:
    // Lays out badge and texts side by side and keeps what paintEvent() needs later: a copy of the
    // palette, and the badge, whose position is known only after layout.
    RuleCard(const TermsAndPrivacy::CardData& card, const Palette& colours, QWidget* parent = nullptr)
        : QWidget(parent)
        , m_colours(colours)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(AuthStyle::termsCardPadding);
        row->setSpacing(AuthStyle::termsCardRowSpacing);
        auto* badge = new QWidget(this);
        // Equal fixed sides make the ellipse that paintEvent() draws around the badge a circle,
        // whatever height the text gives the card.
        badge->setFixedSize(AuthStyle::termsBadgeSize, AuthStyle::termsBadgeSize);
        auto* badgeLayout = new QVBoxLayout(badge);
        const int inset = AuthStyle::termsBadgePadding;
        badgeLayout->setContentsMargins(inset, inset, inset, inset);
        badgeLayout->addWidget(new MaterialIconView(card.icon, AuthStyle::termsBadgeIconSize, colours.icon, badge));
        m_badge = badge;
        // Without the top alignment the fixed-size badge would sit halfway down a card with a long
        // text instead of beside its title.
        row->addWidget(badge, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(AuthStyle::termsCardTextSpacing);
        auto* title = new StyledText(
            card.title, AuthTextStyles::poppins(AuthStyle::termsCardTitleSize, 600, colours.text), this);
        title->setObjectName(QStringLiteral("cardTitle"));
        auto* body = new StyledText(card.text,
            AuthTextStyles::poppins(
                AuthStyle::termsCardTextSize, 400, colours.secondaryText, AuthStyle::termsCardTextLineHeight),
            this);
        body->setObjectName(QStringLiteral("cardText"));
        texts->addWidget(title);
        texts->addWidget(body);
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Children are painted after their parent, so the icon and the texts land on top of the
        // card and the circle drawn here.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath card;
        // A pen of width 1 is centred on its path, so the path moves in by half a pixel: in a card
        // 100 wide it runs from 0.5 to 99.5, and the stroke fills the outermost pixel instead of
        // being half cut off.
        card.addRoundedRect(
            QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AuthStyle::termsCardRadius, AuthStyle::termsCardRadius);
        painter.fillPath(card, m_colours.cardFill);
        painter.setPen(QPen(m_colours.cardBorder, 1));
        painter.drawPath(card);
        // The border pen has to go first, or the circle would get an outline as well. The badge is
        // a child of this card, so its geometry is already in the card's coordinates.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colours.iconFill);
        painter.drawEllipse(QRectF(m_badge->geometry()));
    }

private:
    Palette m_colours;
    QWidget* m_badge = nullptr;
};

// Fades the list into the background at its top and bottom edges.
class EdgeFade : public QWidget {
public:
    EdgeFade(QColor colour, QWidget* parent)
        : QWidget(parent)
        , m_colour(std::move(colour))
    {
        // The fade lies over the whole viewport, so mouse events have to pass through it to the
        // list below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // Each band gets at most a quarter of the height, so the two never meet: at a height of 80
        // the limit is 20, which leaves at least 40 clear in the middle.
        const double fade = qMin(AuthStyle::termsEdgeFade, height() / 4.0);
        // The same colour at zero alpha, so the gradient changes opacity alone and brings in no
        // other tint.
        QColor clear = m_colour;
        clear.setAlpha(0);
        QLinearGradient top(0, 0, 0, fade);
        top.setColorAt(0, m_colour);
        top.setColorAt(1, clear);
        painter.fillRect(QRectF(0, 0, width(), fade), top);
        // Gradient points are in widget coordinates, so this one starts at height() - fade. Its
        // stops run the other way round: clear inside, solid at the edge.
        QLinearGradient bottom(0, height() - fade, 0, height());
        bottom.setColorAt(0, clear);
        bottom.setColorAt(1, m_colour);
        painter.fillRect(QRectF(0, height() - fade, width(), fade), bottom);
    }

private:
    QColor m_colour;
};

// A scroll area whose edge fade follows its viewport.
class FadingScrollArea : public QScrollArea {
public:
    // As a child of the viewport the fade leaves the scroll bars uncovered, and it stays put while
    // its sibling, the content, is scrolled.
    FadingScrollArea(const QColor& background, QWidget* parent)
        : QScrollArea(parent)
        , m_fade(new EdgeFade(background, viewport()))
    {
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        // The base class first fits content and scroll bars to the new size. Raising the fade
        // matters because the content joins the viewport later than the fade and would otherwise
        // be stacked above it.
        QScrollArea::resizeEvent(event);
        m_fade->setGeometry(viewport()->rect());
        m_fade->raise();
    }

private:
    EdgeFade* m_fade;
};

// Text that runs a given function on mouse release; with an empty function it does nothing.
class LinkLabel : public StyledText {
public:
    LinkLabel(const QString& text, const TextStyle& textStyle, std::function<void()> onTap, QWidget* parent)
        : StyledText(text, textStyle, parent)
        , m_onTap(std::move(onTap))
    {
        setWordWrap(false);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent*) override
    {
        if (m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

} // namespace

// Takes the opening time that accept() later measures from. Inside this body the parameters hide
// the members of the same names, and the onAccept parameter has already been moved from, so only
// the member may be called.
TermsAndPrivacy::TermsAndPrivacy(std::function<void()> onAccept, bool isFirstTime, QWidget* parent)
    : QWidget(parent)
    , onAccept(std::move(onAccept))
    , isFirstTime(isFirstTime)
    , m_createdAt(Clock::instance().now())
{
    setObjectName(QStringLiteral("termsAndPrivacy"));
    // build() walks this list, so it has to be filled before that call. One card is made per
    // entry, in this order.
    m_cards = {
        { MaterialIcon::people_outline, QStringLiteral("Respectful Conversations"),
            QStringLiteral("Talvio is a space for genuine connection. Treat everyone with kindness — no harassment, "
                           "hate speech, or inappropriate content.") },
        { MaterialIcon::phone_disabled, QStringLiteral("Stay Connected Safely"),
            QStringLiteral("To protect everyone's privacy, sharing phone numbers, social media, or contact info "
                           "during calls isn't allowed. Want to keep talking? Send a friend request!") },
        { MaterialIcon::shield_outlined, QStringLiteral("How We Keep You Safe"),
            QStringLiteral("Automated systems check for specific safety issues like harassment, threats, and contact "
                           "exchange attempts. We don't review general conversations — only clear policy violations. "
                           "You can always appeal at ")
                + EnvConfig::supportEmail() + QLatin1Char('.') },
        { MaterialIcon::warning_amber_outlined, QStringLiteral("Not for Crisis"),
            QStringLiteral("In emergencies, call 988 (Suicide & Crisis Lifeline) or emergency services immediately.") },
        { MaterialIcon::person_outline, QStringLiteral("Age Requirement"),
            QStringLiteral("You must be 18+ years old to use Talvio.") },
        { MaterialIcon::videocam_off_outlined, QStringLiteral("No Recording"),
            QStringLiteral("Recording calls without consent is prohibited.") },
        { MaterialIcon::storage, QStringLiteral("Your Data"),
            QStringLiteral(
                "Your data helps improve Talvio (anonymized). You can opt out or request deletion anytime.") },
        { MaterialIcon::description_outlined, QStringLiteral("EULA & Terms"),
            QStringLiteral("By using Talvio you agree to our End User License Agreement and Terms of Service. Serious "
                           "or repeated violations may result in account restrictions — first-time issues start with "
                           "a friendly reminder.") },
    };
    build();
    MixpanelAnalyticsService::instance().trackScreen(QStringLiteral("terms_of_service"),
        { { QStringLiteral("is_first_time"), isFirstTime },
            { QStringLiteral("source"), QStringLiteral("splash_screen") } });
}

QUrl TermsAndPrivacy::termsOfServiceUrl()
{
    return page("/terms-of-service/");
}

QUrl TermsAndPrivacy::eulaUrl()
{
    return page("/eula/");
}

QUrl TermsAndPrivacy::privacyPolicyUrl()
{
    return page("/privacy-policy/");
}

// Meant to run once, from the constructor: it installs the layout on this widget, and Qt refuses a
// second one.
void TermsAndPrivacy::build()
{
    const Palette colours = termsPalette();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(AuthStyle::termsPadding);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setSpacing(AuthStyle::termsHeaderSpacing);
    // isFirstTime governs this arrow and the analytics value; how the page closes after acceptance
    // depends on onAccept instead.
    if (!isFirstTime) {
        auto* back = new RoundIconButton(MaterialIcon::arrow_back_ios_new, AuthStyle::termsBackIconSize,
            AuthStyle::termsBackButtonSize, colours.text, [this] {
                HapticFeedback::lightImpact();
                // Looked up on the press, since during construction the page need not be under a
                // navigator yet.
                if (Navigator* navigator = Navigator::of(this))
                    navigator->pop();
            });
        back->setObjectName(QStringLiteral("termsBack"));
        header->addWidget(back);
    }
    TextStyle titleStyle = AuthTextStyles::poppins(AuthStyle::termsTitleSize, 700, colours.text);
    titleStyle.fontFamily = FontFamilies::chillax;
    auto* title = new StyledText(QStringLiteral("Before You Start"), titleStyle, this);
    title->setObjectName(QStringLiteral("termsTitle"));
    header->addWidget(title, 1);
    // The back button was made without a parent; joining the column makes it a child of this page,
    // which then owns it.
    column->addLayout(header);
    column->addSpacing(AuthStyle::termsTitleGap);
    auto* subtitle = new StyledText(QStringLiteral("A few important things to know"),
        AuthTextStyles::poppins(AuthStyle::termsSubtitleSize, 400, colours.secondaryText), this);
    column->addWidget(subtitle);
    column->addSpacing(AuthStyle::termsSubtitleGap);

    // The fade gets the colour that paintEvent() fills the page with, so the cards seem to vanish
    // into the page.
    auto* list = new FadingScrollArea(colours.background, this);
    list->setObjectName(QStringLiteral("termsCards"));
    auto* content = new QWidget;
    auto* cards = new QVBoxLayout(content);
    cards->setContentsMargins(AuthStyle::termsListPadding);
    cards->setSpacing(AuthStyle::termsCardSpacing);
    for (const CardData& card : std::as_const(m_cards))
        cards->addWidget(buildCard(card));
    // Takes the spare height when the viewport is taller than the cards, which would otherwise be
    // spread out over it.
    cards->addStretch(1);
    setClearScrollContent(list, content);
    // The list is the one item with stretch, so it absorbs changes in height while title, links
    // and button keep theirs.
    column->addWidget(list, 1);
    column->addSpacing(AuthStyle::termsLinksGap);
    column->addWidget(buildLinks(), 0, Qt::AlignHCenter);
    column->addSpacing(AuthStyle::termsButtonGap);

    FilledButton::Style buttonStyle;
    buttonStyle.fill = colours.buttonFill;
    buttonStyle.disabledFill = colours.buttonFill;
    buttonStyle.foreground = colours.buttonText;
    buttonStyle.disabledForeground = colours.buttonText;
    buttonStyle.height = AuthStyle::filledButtonHeight;
    buttonStyle.radius = AuthStyle::filledButtonRadius;
    buttonStyle.label = AuthTextStyles::poppins(AuthStyle::termsButtonLabelSize, 600, colours.buttonText);
    buttonStyle.fullWidth = true;
    auto* agree = new FilledButton(
        QStringLiteral("I Agree to Terms & Continue"), [this] { accept(); }, buttonStyle, this);
    agree->setObjectName(QStringLiteral("termsAccept"));
    column->addWidget(agree);
}

QWidget* TermsAndPrivacy::buildCard(const CardData& card)
{
    // Made without a parent; the list's layout gives it one when build() adds it.
    return new RuleCard(card, termsPalette());
}

QWidget* TermsAndPrivacy::buildLinks()
{
    const Palette colours = termsPalette();
    auto* links = new QWidget(this);
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AuthStyle::termsLinkSpacing);
    TextStyle linkStyle = AuthTextStyles::poppins(AuthStyle::termsLinkSize, 500, colours.text);
    const QList<QPair<QString, QUrl>> pages = { { QStringLiteral("Terms of Service"), termsOfServiceUrl() },
        { QStringLiteral("EULA"), eulaUrl() }, { QStringLiteral("Privacy Policy"), privacyPolicyUrl() } };
    // A bullet goes before each link but the first, so three pages give two bullets.
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            row->addWidget(new StyledText(QStringLiteral("•"),
                AuthTextStyles::poppins(AuthStyle::termsLinkSize, 400, colours.secondaryText), links));
        // The lambda outlives the local list of pages, so it captures its own copy of the URL.
        const QUrl url = pages[i].second;
        auto* link = new LinkLabel(
            pages[i].first, linkStyle, [url] { launchUrl(url); }, links);
        link->setObjectName(QStringLiteral("termsLink"));
        row->addWidget(link);
    }
    return links;
}

// The links call this without awaiting it: a QCoro task starts at once and runs on after its Task
// object is dropped. The URL is taken by value so that it lives in the coroutine's frame across
// the wait, and the method is static, so the page may close while a launch is pending.
QCoro::Task<> TermsAndPrivacy::launchUrl(QUrl url)
{
    // Nobody awaits the task, so an exception that left it would reach no one; it is logged here
    // instead, also one from the plugin lookup.
    try {
        UrlLauncher& launcher = PluginRegistry::instance().require<UrlLauncher>(QStringLiteral("launchUrl"));
        const bool opened = co_await launcher.launch(url);
        if (!opened)
            qDebug().noquote() << "Could not launch " + url.toString();
    } catch (...) {
        qDebug().noquote() << "Error launching URL: " + exceptionText(std::current_exception());
    }
}

void TermsAndPrivacy::accept()
{
    HapticFeedback::mediumImpact();
    const QDateTime now = Clock::instance().now();
    // Whole seconds with the fraction dropped: 12,900 ms gives 12.
    const qint64 seconds = m_createdAt.msecsTo(now) / 1000;
    // One string serves both the event and the stored date, so the two agree.
    const QString timestamp = IsoDateTime::now().toString();
    MixpanelAnalyticsService::instance().track(QStringLiteral("terms_accepted"),
        QVariantMap {
            { QStringLiteral("session_duration_seconds"), seconds }, { QStringLiteral("timestamp"), timestamp } });
    try {
        Preferences& preferences = Preferences::instance();
        preferences.saveTermsAccepted();
        preferences.setTermsAcceptedDate(timestamp);
    } catch (...) {
        // Not accepted after all: the user stays here.
        qDebug().noquote() << "[TermsAndPrivacy] Storing the acceptance failed: "
                + exceptionText(std::current_exception());
        // Neither onAccept nor the pop runs, so the button can be pressed again for another try.
        return;
    }
    // The callback decides where to go next; the return keeps the navigator from also popping what
    // it may have opened.
    if (onAccept) {
        onAccept();
        return;
    }
    if (Navigator* navigator = Navigator::of(this))
        navigator->pop();
}

void TermsAndPrivacy::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), termsPalette().background);
}
