// The visual kit: theme tokens, themed components, design-system atoms, toast, brand logo and
// animated background, each with fixture content.

#include "tests/gallery/gallery_registry.h"

#include "app/core/design/c_shadows.h"
#include "app/core/design/components/c_button.h"
#include "app/core/design/components/c_card.h"
#include "app/core/design/components/c_list_divider.h"
#include "app/core/design/components/c_list_item.h"
#include "app/core/design/components/c_scaffold_sheet.h"
#include "app/core/design/components/c_section_card.h"
#include "app/core/design/components/c_snack_bar.h"
#include "app/core/design/components/c_switch.h"
#include "app/core/design/components/c_switch_list_item.h"
#include "app/core/design/page_transitions.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/notices/app_notices.h"
#include "app/main/notice_snack_bar.h"
#include "app/widgets/common_styles.h"
#include "app/widgets/cyberpunk_background.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/core/clock/clock_timer.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_icon_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/atoms/inputs/app_password_field.h"
#include "packages/design_system/atoms/inputs/app_text_field.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/decorated_box.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/molecules/cards/app_card.h"
#include "packages/design_system/molecules/cards/app_status_card.h"
#include "packages/design_system/molecules/feedback/app_toast.h"
#include "packages/design_system/molecules/feedback/toast_widget.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QRadialGradient>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A page in the theme's background with its two brand glows, so translucent cards have
// something to frost.
class ThemedPage : public QWidget {
public:
    ThemedPage()
    {
        // Constructing the layout on this page makes the page the parent of whatever is added
        // through column(), so callers hand over widgets without deleting them.
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(16, 16, 16, 16);
        m_layout->setSpacing(12);
    }
    QVBoxLayout* column() const { return m_layout; }

protected:
    // Paints from back to front: the opaque theme background, the two corner glows, then the row
    // of dots. Child widgets are drawn afterwards, on top of all three.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), TalvioTheme::scaffoldBg());
        // The radius is 70 % of the page width, so a page 420 px wide gets glows of 294 px.
        // Filling the whole rect is fine, because a radial gradient carries on with its last stop,
        // here transparent, beyond its radius.
        auto glow = [&](QPointF centre, double opacity) {
            QRadialGradient g(centre, width() * 0.7);
            QColor c = argb(BrandColors::magenta);
            // The theme's opacity is tripled to make the glow plain in a picture: 0.1 becomes an
            // alpha of 0.3. setAlphaF takes 0 to 1, so a theme opacity above one third would leave
            // that range.
            c.setAlphaF(static_cast<float>(opacity * 3));
            g.setColorAt(0, c);
            g.setColorAt(1, Qt::transparent);
            p.fillRect(rect(), g);
        };
        glow(QPointF(width(), 0), TalvioTheme::glowOpacityTopRight());
        glow(QPointF(0, height()), TalvioTheme::glowOpacityBottomLeft());
        // Stripes behind the cards show the frost of the dark palette.
        p.setPen(Qt::NoPen);
        // The dots sit at fixed coordinates whatever the page size: x runs from 40 to 436 in steps
        // of 36 and y cycles through 410, 430 and 450. Dot 4, for instance, is sky blue at (184,
        // 430). The twelfth starts at x = 422, so it shows only on pages wider than that.
        for (int i = 0; i < 12; ++i) {
            p.setBrush(i % 2 ? argb(BrandColors::pink) : argb(BrandColors::skyBlue));
            p.drawEllipse(QPointF(40 + i * 36, 410 + (i % 3) * 20), 14, 14);
        }
    }

private:
    QVBoxLayout* m_layout;
};

// The label comes back without a parent, so the caller has to pass it on to a layout or a card
// that takes it in.
StyledText* text(const QString& s, const TextStyle& style)
{
    auto* t = new StyledText(s, style);
    return t;
}

// Pairs a printed name with the getter itself rather than with a colour, so the colour is read
// each time the grid is built.
struct Token {
    const char* name;
    QColor (*get)();
};

// Lays the tokens out two to a row, each taking one grid column for its swatch and one for its
// name. The 26 entries fill 13 rows, read left to right and then down. A new token needs only a
// new line in the table.
QWidget* tokenSwatches()
{
    // The table is built once for the process, yet it freezes no colour: it holds function
    // pointers, which the loop below calls on every build.
    static const Token tokens[] = {
        { "textPrimary", TalvioTheme::textPrimary },
        { "headerIcon", TalvioTheme::headerIcon },
        { "textSecondary", TalvioTheme::textSecondary },
        { "textTertiary", TalvioTheme::textTertiary },
        { "textHint", TalvioTheme::textHint },
        { "iconSecondary", TalvioTheme::iconSecondary },
        { "chevronColor", TalvioTheme::chevronColor },
        { "cursorColor", TalvioTheme::cursorColor },
        { "scaffoldBg", TalvioTheme::scaffoldBg },
        { "cardBg", TalvioTheme::cardBg },
        { "cardBorder", TalvioTheme::cardBorder },
        { "outlineBorder", TalvioTheme::outlineBorder },
        { "divider", TalvioTheme::divider },
        { "modalBg", TalvioTheme::modalBg },
        { "inputFill", TalvioTheme::inputFill },
        { "inputBorder", TalvioTheme::inputBorder },
        { "avatarFallbackBg", TalvioTheme::avatarFallbackBg },
        { "readabilityScrim", TalvioTheme::readabilityScrim },
        { "faintFill", TalvioTheme::faintFill },
        { "strongFill", TalvioTheme::strongFill },
        { "drawerBg", TalvioTheme::drawerBg },
        { "drawerActiveItemText", TalvioTheme::drawerActiveItemText },
        { "drawerInactiveItemBorder", TalvioTheme::drawerInactiveItemBorder },
        { "drawerInactiveItemBg", TalvioTheme::drawerInactiveItemBg },
        { "drawerSearchBorder", TalvioTheme::drawerSearchBorder },
        { "drawerSearchFill", TalvioTheme::drawerSearchFill },
    };
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(8);
    layout->setVerticalSpacing(4);
    TextStyle label = AppTypography::body().withSize(11).withColor(TalvioTheme::textPrimary());
    int i = 0;
    for (const Token& token : tokens) {
        // The outline gives a swatch a visible edge even when its colour equals the page behind
        // it, as scaffoldBg does on a ThemedPage.
        BoxDecoration look;
        look.color = token.get();
        look.borderColor = TalvioTheme::outlineBorder();
        look.borderWidth = 1;
        look.borderRadius = BorderRadius::all(4);
        auto* swatch = new DecoratedBox(nullptr, look);
        swatch->setFixedSize(22, 16);
        // Integer division picks the row and the remainder picks the pair of columns. Token 5,
        // iconSecondary, lands in row 2 with its swatch in column 2 and its name in column 3.
        layout->addWidget(swatch, i / 2, (i % 2) * 2);
        layout->addWidget(text(QString::fromLatin1(token.name), label), i / 2, (i % 2) * 2 + 1);
        ++i;
    }
    return grid;
}

// Stacks the app bar, the swatches, two glass cards and the shadow samples in one ThemedPage
// column, so the translucent pieces are seen over the glows and dots.
QWidget* themeTokensScreen()
{
    auto* page = new ThemedPage;
    auto* column = page->column();
    column->addWidget(myAppBarChatWithOption([] {}, [] {}, QStringLiteral("Credits Wallet")));
    column->addWidget(tokenSwatches());
    auto* body = text(QStringLiteral("Body text: Poppins 15, line height 1.5."), AppTypography::body());
    auto* secondary
        = text(QStringLiteral("Secondary body text in grey."), TextStyleExtension::secondary(AppTypography::body()));
    column->addWidget(TalvioTheme::glassCard(body, QMargins(16, 16, 16, 16)));
    // This call also passes a second set of margins and a value of 16, which the card above leaves
    // to their defaults, so the picture shows both ways of calling glassCard.
    column->addWidget(TalvioTheme::glassCard(secondary, QMargins(20, 20, 20, 20), QMargins(0, 0, 0, 8), 16));
    auto* shadows = new QWidget;
    auto* row = new QHBoxLayout(shadows);
    row->setContentsMargins(0, 4, 0, 12);
    // The braced list is a temporary that the range-based for keeps alive until the loop ends, so
    // name and list can be references into it.
    for (const auto& [name, list] : { std::pair { QStringLiteral("CShadows.sm"), CShadows::sm() },
             std::pair { QStringLiteral("CShadows.md"), CShadows::md() } }) {
        BoxDecoration look;
        look.color = Qt::white;
        look.borderRadius = BorderRadius::all(12);
        look.boxShadow = list;
        row->addWidget(new DecoratedBox(text(name, AppTypography::body()), look, QMargins(16, 12, 16, 12)));
    }
    column->addWidget(shadows);
    // The stretch takes up the spare height. Without it the layout could share that height out
    // among the widgets and pull them apart.
    column->addStretch();
    return page;
}

// The screen is passed as a lambda and not as a finished widget, since a QWidget can't be created
// before the QApplication exists.
GALLERY_SCREEN("design-theme-tokens", QSize(480, 900), [] { return themeTokensScreen(); });

// A push caught 40 % of the way (the picture is taken at 3 s): both pages over magenta.
QWidget* designPageTransitionScreen()
{
    // Both pages are children of the host, which therefore deletes them. They are in no layout,
    // and their geometry is not set here.
    auto* host = new QWidget;
    auto makePage = [host](const QString& title, QRgb colour) {
        auto* page = new QWidget(host);
        // A plain child widget paints no background by default; with this on, Qt fills it with the
        // palette's Window colour, set just below.
        page->setAutoFillBackground(true);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, argb(colour));
        page->setPalette(pal);
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(text(title, AppTypography::body()), 0, Qt::AlignCenter);
        // A child hidden explicitly stays hidden when its parent is shown, so the host appears
        // without either page until something shows them.
        page->hide();
        return page;
    };
    QWidget* below = makePage(QStringLiteral("The page below"), 0xFFF5F5F7);
    QWidget* above = makePage(QStringLiteral("The pushed page"), 0xFFFFFFFF);
    // The push starts at 2880 ms, which leaves it 120 ms before the picture at 3 s. Being 40 %
    // through by then means a transition of 300 ms (120 / 300 = 0.4), so a change to its length
    // needs a new offset here. The captured pages live as long as the host that owns them.
    ClockTimer::singleShot(3000 - 120, host,
        [host, below, above] { CPageTransition::start(CPageTransition::Kind::push, host, below, above); });
    return host;
}

GALLERY_SCREEN("design-page-transition", QSize(400, 300), [] { return designPageTransitionScreen(); });

// Builds three blocks from top to bottom: a section card of list rows, a card of buttons and a
// bare row of switches. The callbacks are all empty, so nothing is stored when a control is used.
// The body is returned without a parent for the sheet to take.
QWidget* settingsBody()
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(16);

    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 0, 0);
    // With no spacing and no margins, the dividers alone separate the rows.
    rowsLayout->setSpacing(0);
    // One row starts switched on and the next one off, so both states appear in one picture.
    rowsLayout->addWidget(new CSwitchListItem(MaterialIcon::info_rounded, QStringLiteral("Daily reminders"),
        QStringLiteral("A gentle nudge each evening"), true, [](bool) {}));
    rowsLayout->addWidget(new CListDivider(16));
    rowsLayout->addWidget(new CSwitchListItem(MaterialIcon::warning_rounded, QStringLiteral("Call alerts"),
        QStringLiteral("When a friend calls you"), false, [](bool) {}));
    rowsLayout->addWidget(new CListDivider(16));
    rowsLayout->addWidget(new CListItem(MaterialIcon::content_copy, QStringLiteral("View Device Token"),
        QStringLiteral("For testing push notifications"), [] {}));
    column->addWidget(new CSectionCard(rows));

    auto* cardBody = new QWidget;
    auto* cardColumn = new QVBoxLayout(cardBody);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(10);
    cardColumn->addWidget(text(QStringLiteral("Tell us what you think"), AppTypography::body()));
    // The same label is used three times, with an action, with no action and with the last flag
    // set, so any difference in the picture comes from those arguments and not from the text.
    cardColumn->addWidget(CButton::primary(QStringLiteral("Send"), [] {}));
    cardColumn->addWidget(CButton::primary(QStringLiteral("Send"), nullptr));
    cardColumn->addWidget(CButton::primary(
        QStringLiteral("Send"), [] {}, true));
    auto* sizes = new QHBoxLayout;
    sizes->setSpacing(8);
    // Bottom alignment puts the three sizes on a common lower edge, which makes their heights easy
    // to compare.
    for (CButtonSize size : { CButtonSize::small, CButtonSize::medium, CButtonSize::large })
        sizes->addWidget(new CButton(
                             QStringLiteral("Size"), [] {}, false, CButtonVariant::primary, size),
            0, Qt::AlignBottom);
    cardColumn->addLayout(sizes);
    column->addWidget(new CCard(cardBody));
    auto* switches = new QHBoxLayout;
    switches->addWidget(new CSwitch(false, [](bool) {}));
    switches->addWidget(new CSwitch(true, [](bool) {}));
    switches->addStretch();
    column->addLayout(switches);
    column->addStretch();
    return body;
}

GALLERY_SCREEN("design-c-scaffold-sheet", QSize(420, 820),
    [] { return new CScaffoldSheet(QStringLiteral("Notifications"), settingsBody()); });

// An empty widget stands in as the body, since this picture is about the sheet with its third
// argument set to true.
GALLERY_SCREEN("design-c-scaffold-sheet-loading", QSize(420, 500),
    [] { return new CScaffoldSheet(QStringLiteral("Support"), new QWidget, true); });

// The three snack bars, each shown on its own page; the last request wins, so each page asks
// once, shortly before the picture is taken.
QWidget* snackBarScreen(void (*show)(QWidget*, const QString&), const QString& message)
{
    // The three CSnackBar functions share one signature, so a plain function pointer selects the
    // kind and the page is built the same way for each.
    auto* page = new CScaffoldSheet(QStringLiteral("Support"), new QWidget);
    // The lambda copies show and message because it runs after this function has returned, when
    // references to the parameters would dangle. Firing at 2 s leaves the bar one second to settle
    // before the picture at 3 s.
    ClockTimer::singleShot(2000, page, [page, show, message] { show(page, message); });
    return page;
}

GALLERY_SCREEN("design-c-snack-bar-success", QSize(420, 360),
    [] { return snackBarScreen(CSnackBar::success, QStringLiteral("Thanks! Your feedback was sent.")); });
QWidget* designCSnackBarErrorScreen()
{
    // The message is far too long for one line at 420 px, so this picture shows how the bar copes
    // with long text, where the other two kinds get short ones.
    return snackBarScreen(CSnackBar::error,
        QStringLiteral("Something went wrong while sending your feedback. Please try again in a moment."));
}

GALLERY_SCREEN("design-c-snack-bar-error", QSize(420, 360), [] { return designCSnackBarErrorScreen(); });
GALLERY_SCREEN("design-c-snack-bar-warning", QSize(420, 360),
    [] { return snackBarScreen(CSnackBar::warning, QStringLiteral("Please select feature")); });

// The snack bars of the app's notices with a look of their own, over a page as the app shows
// them: a done action's check mark, and a guest's lost connection and network error.
QWidget* noticeSnackBarScreen(const QString& message, AppNotices::SnackBar look)
{
    // The messenger is the root of the screen and the sheet is its child. The request goes to the
    // messenger directly, with a view of its own in place of the CSnackBar functions used above.
    auto* messenger = new ScaffoldMessenger;
    messenger->setChild(new CScaffoldSheet(QStringLiteral("Talvio"), new QWidget));
    ClockTimer::singleShot(2000, messenger, [messenger, message, look] {
        ScaffoldMessenger::SnackBar snackBar;
        snackBar.message = message;
        // Counted from the request at 2 s, even the shortest duration used here, 2000 ms, lasts
        // until 4 s, so the bar is still up when the picture is taken at 3 s.
        snackBar.durationMs = look.durationMs;
        // A notice with a dismiss action is asked to persist, so the two settings can't drift
        // apart.
        snackBar.persist = look.dismissAction;
        // The view is a factory that makes a new widget on every call. It holds its own copies of
        // message and look, since it can be called after this lambda has ended.
        snackBar.view = [message, look] { return new NoticeSnackBar(message, look); };
        messenger->showSnackBar(snackBar);
    });
    return messenger;
}

// Designated initialisers have to follow the order in which the members are declared, and members
// left out keep their defaults. Here panel and dismissAction are left out.
GALLERY_SCREEN("design-notice-snack-bar-done", QSize(420, 360), [] {
    return noticeSnackBarScreen(QStringLiteral("Message deleted"),
        { .icon = AppNotices::SnackBar::Icon::checkMark, .durationMs = 2000, .hidesCurrent = true });
});
// Of the three notices this is the one that sets dismissAction, and so the one that asks the
// messenger to persist.
GALLERY_SCREEN("design-notice-snack-bar-connection-lost", QSize(420, 360), [] {
    return noticeSnackBarScreen(
        QStringLiteral("Connection lost. The server may be experiencing issues. Please try again."),
        { .icon = AppNotices::SnackBar::Icon::error,
            .panel = AppNotices::SnackBar::Panel::error,
            .durationMs = 5000,
            .dismissAction = true });
});
GALLERY_SCREEN("design-notice-snack-bar-network", QSize(420, 360), [] {
    return noticeSnackBarScreen(QStringLiteral("Network error occurred. Please check your connection and try again."),
        { .icon = AppNotices::SnackBar::Icon::noNetwork,
            .panel = AppNotices::SnackBar::Panel::warning,
            .durationMs = 4000 });
});

// The design-system atoms on a plain white page.
QWidget* whitePage(QVBoxLayout** column)
{
    // The page is the return value and its layout comes back through the column argument, which is
    // written without a check and so must not be null. The page owns the layout.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, Qt::white);
    page->setPalette(pal);
    *column = new QVBoxLayout(page);
    (*column)->setContentsMargins(20, 20, 20, 20);
    (*column)->setSpacing(12);
    return page;
}

QWidget* designAppButtonsScreen()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = whitePage(&column);
    // Going through pointers uses the shared ButtonSize objects themselves, where a braced list of
    // values would copy them. Each pass adds one row holding a normal button, a busy one, a text
    // button and an icon button of the same size.
    for (const ButtonSize* size : { &ButtonSize::small, &ButtonSize::medium, &ButtonSize::large }) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(new AppButton(
                           QStringLiteral("Continue"), [] {}, false, false, *size),
            0, Qt::AlignVCenter);
        // In the AppButton calls the first flag is true only for the buttons labelled Busy and the
        // second only for the one labelled Disabled.
        row->addWidget(new AppButton(
                           QStringLiteral("Busy"), [] {}, true, false, *size),
            0, Qt::AlignVCenter);
        row->addWidget(new AppTextButton(
                           QStringLiteral("Skip"), [] {}, false, *size),
            0, Qt::AlignVCenter);
        row->addWidget(new AppIconButton(
                           MaterialIcon::content_copy, [] {}, *size, argb(0xFF1F2937)),
            0, Qt::AlignVCenter);
        // Keeps the buttons together at the left instead of letting the row spread them over its
        // width.
        row->addStretch();
        column->addLayout(row);
    }
    // From here on the AppButtons also pass true after the size, an argument the rows above leave
    // at its default, and each goes straight into the column.
    column->addWidget(new AppButton(
        QStringLiteral("Verify"), [] {}, false, false, ButtonSize::large, true));
    column->addWidget(new AppButton(
        QStringLiteral("Disabled"), [] {}, false, true, ButtonSize::medium, true));
    // Both flags are false here, so the missing action is the only thing that sets this button's
    // state apart, along with its two explicit colours.
    column->addWidget(new AppButton(QStringLiteral("No action"), nullptr, false, false, ButtonSize::medium, true,
        argb(0xFFE5E7EB), argb(0xFF6B7280)));
    column->addWidget(new AppButton(
        QStringLiteral("Busy"), [] {}, true, false, ButtonSize::large, true));
    auto* row = new QHBoxLayout;
    row->addWidget(new AppTextButton(
        QStringLiteral("Disabled text button"), [] {}, true, ButtonSize::medium));
    // The icon button counterpart of the case above: it has no action and takes no flag.
    row->addWidget(new AppIconButton(MaterialIcon::visibility, nullptr, ButtonSize::medium, argb(0xFF1F2937)));
    row->addStretch();
    column->addLayout(row);
    column->addStretch();
    return page;
}

GALLERY_SCREEN("design-app-buttons", QSize(420, 560), [] { return designAppButtonsScreen(); });

// Fills in just the two texts and leaves the rest at the defaults of Options. Callers get a copy
// they can change further, as the invalid, disabled and notes fields do.
AppTextField::Options fieldOptions(const QString& label, const QString& hint = {})
{
    AppTextField::Options options;
    options.label = label;
    options.hint = hint;
    return options;
}

QWidget* fieldsScreen()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = whitePage(&column);
    // Each field gets a controller of its own, created with the page as parent so that it lasts as
    // long as the field reading it. The parameter named text hides the helper function text()
    // inside this lambda. The field is returned so that a caller can go on to use it.
    auto field = [page, column](const QString& text, const AppTextField::Options& options) {
        auto* f = new AppTextField(new TextEditingController(text, page), options);
        column->addWidget(f);
        return f;
    };
    // The first three fields cover text present, an empty field with label and hint, and an empty
    // field with a hint alone.
    field(QStringLiteral("ada@example.com"), fieldOptions(QStringLiteral("Email"), QStringLiteral("you@example.com")));
    field(QString(), fieldOptions(QStringLiteral("Name"), QStringLiteral("Your name")));
    field(QString(), fieldOptions(QString(), QStringLiteral("Type your message...")));
    AppTextField::Options invalid = fieldOptions(QStringLiteral("Email"));
    // This validator ignores its input and returns the message every time. The validate() call
    // below runs it at once, since nobody types into a gallery picture.
    invalid.validator = [](const QString&) -> std::optional<QString> { return QStringLiteral("Enter a valid email"); };
    field(QStringLiteral("not-an-email"), invalid)->validate();
    AppTextField::Options disabled = fieldOptions(QStringLiteral("Handle"));
    disabled.enabled = false;
    field(QStringLiteral("Read only"), disabled);
    AppTextField::Options notes = fieldOptions(QStringLiteral("Notes"));
    // The text has three lines split by newlines, one fewer than the limit of four.
    notes.maxLines = 4;
    field(QStringLiteral("A longer note that wraps\nover a few lines\nand keeps growing"), notes);
    auto* password = new TextEditingController(QStringLiteral("secret123"), page);
    column->addWidget(new AppPasswordField(password, fieldOptions(QStringLiteral("Password"))));
    // Same text and label as the field above, so the pair differs only in whether the password is
    // visible.
    auto* shown = new TextEditingController(QStringLiteral("secret123"), page);
    auto* shownField = new AppPasswordField(shown, fieldOptions(QStringLiteral("Password")));
    // Clicking the field's own toggle takes the route a user would, so the picture also depends on
    // that button being wired up.
    shownField->visibilityToggle()->click();
    column->addWidget(shownField);
    column->addStretch();
    return page;
}

GALLERY_SCREEN("design-app-fields", QSize(420, 720), [] { return fieldsScreen(); });

// The sign-in form's look: white text on magenta, a transparent border that turns white on focus.
QWidget* designAppPasswordFieldOnMagentaScreen()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, argb(BrandColors::magenta));
    page->setPalette(pal);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    // Both fields below are built from this one set of options, so they differ only in their text:
    // the empty one shows the hint, the other a filled-in password.
    AppTextField::Options look;
    look.hint = QStringLiteral("Password");
    // The top byte is the alpha: 0x1F is 31 of 255, about 12 % white over the magenta. The hint's
    // 0x99 is 153 of 255, or 60 %.
    look.fillColor = argb(0x1FFFFFFF);
    look.textColor = Qt::white;
    look.hintColor = argb(0x99FFFFFF);
    look.borderColor = Qt::transparent;
    look.focusedBorderColor = Qt::white;
    look.focusedBorderWidth = 1.5;
    look.borderRadius = BorderRadius::all(16);
    auto* controller = new TextEditingController(QString(), page);
    column->addWidget(new AppPasswordField(controller, look, Qt::white));
    auto* filled = new TextEditingController(QStringLiteral("hunter22"), page);
    column->addWidget(new AppPasswordField(filled, look, Qt::white));
    column->addStretch();
    return page;
}

GALLERY_SCREEN(
    "design-app-password-field-on-magenta", QSize(420, 200), [] { return designAppPasswordFieldOnMagentaScreen(); });

QWidget* designAppCardsScreen()
{
    QVBoxLayout* column = nullptr;
    QWidget* page = whitePage(&column);
    // Replaces the white palette from whitePage. A QPalette made from a single colour uses it for
    // Window too, and the page already fills its background, so the whole page turns light grey.
    page->setPalette(QPalette(argb(0xFFF5F5F7)));
    column->addWidget(
        new AppCard(text(QStringLiteral("A card at elevation 2."), AppTypography::body()), QMargins(16, 16, 16, 16)));
    auto* notice = new QWidget;
    auto* row = new QHBoxLayout(notice);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new MaterialIconView(MaterialIcon::error_outline, 20, argb(0xFFE73651)));
    // The stretch factor of 1 gives the text all the width that the icon leaves.
    row->addWidget(text(QStringLiteral("Incorrect email or password."), AppTypography::body()), 1);
    column->addWidget(new AppStatusCard(notice, argb(0xFFE73651), 4));
    column->addStretch();
    return page;
}

GALLERY_SCREEN("design-app-cards", QSize(420, 300), [] { return designAppCardsScreen(); });

// The four toast kinds stacked as views, over a striped page to show the frost, and one real
// toast on the overlay, asked for shortly before the picture is taken.
QWidget* designAppToastScreen()
{
    auto* page = new ThemedPage;
    auto* column = page->column();
    column->addStretch();
    // The stack has no layout, because each toast is positioned by its own place() call. The
    // stretch added before it keeps it at the bottom of the page.
    auto* stack = new QWidget;
    stack->setFixedHeight(380);
    column->addWidget(stack);
    const QString messages[] = {
        QStringLiteral("Profile saved"),
        QStringLiteral("Sign in failed. Please try again."),
        QStringLiteral("Please check your connection; some of your changes have not been saved yet and will be "
                       "retried when you are back online, which may take a little while. Keep the app open."),
        QStringLiteral("Resuming previous conversation..."),
    };
    int i = 0;
    // Messages are matched to toast types by position, so the array needs at least as many entries
    // as values() yields; a new type needs a new message. The third is long on purpose, to show a
    // toast with a lot of text.
    for (const ToastType& type : ToastType::values()) {
        auto* toast = new ToastWidget(messages[i], type, ToastPosition::bottom, stack);
        // Every toast is told that its area is 388 px wide, which is 420 less the two page margins
        // of 16. The area grows by 86 px each time, giving heights of 90, 176, 262 and 348, so
        // bottom-placed toasts step down the stack and stay within its 380 px.
        toast->place(QSize(388, 90 + i * 86));
        ++i;
    }
    ClockTimer::singleShot(
        2000, page, [page] { AppToast::info(page, QStringLiteral("Resuming previous conversation...")); });
    return page;
}

GALLERY_SCREEN("design-app-toast", QSize(420, 640), [] { return designAppToastScreen(); });

// A magenta page, as the brand screens lay it: a solid fill under the animated backdrop.
class BrandPage : public QWidget {
public:
    BrandPage()
    {
        // The class has no paintEvent of its own, so the magenta depends on this flag together
        // with the Window colour below.
        setAutoFillBackground(true);
        QPalette pal = palette();
        pal.setColor(QPalette::Window, argb(BrandColors::magenta));
        setPalette(pal);
    }
};

QWidget* talvioLogoScreen()
{
    // Each animated logo gets a RandomSource with a fixed seed, so its random choices repeat from
    // run to run and pictures can be compared.
    auto* page = new BrandPage;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(
        new TalvioLogoWidget(200, true, Qt::white, argb(BrandColors::magenta), false, {}, RandomSource::seeded(7)), 0,
        Qt::AlignHCenter);
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // The size doubles as the seed, which gives the four logos different random sequences. The
    // sizes are whole numbers, so the cast loses nothing.
    for (double size : { 120.0, 80.0, 64.0, 60.0 })
        row->addWidget(new TalvioLogoWidget(size, true, Qt::white, argb(BrandColors::magenta), false, {},
                           RandomSource::seeded(static_cast<quint32>(size))),
            0, Qt::AlignVCenter);
    column->addLayout(row);
    auto* still = new QHBoxLayout;
    still->setSpacing(16);
    // The still mark, the fast spin, and the call's inactive assistant button (black, not animating).
    still->addWidget(new TalvioLogoWidget(80, false), 0, Qt::AlignVCenter);
    // Matches the 80 px logo in the row above except for the fifth argument, which is true here,
    // and the seed.
    still->addWidget(
        new TalvioLogoWidget(80, true, Qt::white, argb(BrandColors::magenta), true, {}, RandomSource::seeded(3)), 0,
        Qt::AlignVCenter);
    still->addWidget(new TalvioLogoWidget(64, false, Qt::white, Qt::black), 0, Qt::AlignVCenter);
    still->addStretch();
    column->addLayout(still);
    column->addStretch();
    return page;
}

GALLERY_SCREEN("design-talvio-logo", QSize(420, 460), [] { return talvioLogoScreen(); });

// The splash look: magenta, the animated backdrop over it, and the logo on top.
QWidget* cyberpunkBackgroundScreen()
{
    // Background and content are both children of the page. Siblings created later are stacked
    // higher, so the background has to be created first to lie behind the logo and wordmark.
    auto* page = new BrandPage;
    auto* background = new CyberpunkBackground(argb(BrandColors::magenta), argb(BrandColors::pink), 0.12, page);
    auto* content = new QWidget(page);
    auto* column = new QVBoxLayout(content);
    // This stretch and the one after the wordmark share the spare height equally, which centres
    // the logo and the word vertically.
    column->addStretch();
    column->addWidget(
        new TalvioLogoWidget(168, true, Qt::white, argb(BrandColors::magenta), false, {}, RandomSource::seeded(11)), 0,
        Qt::AlignHCenter);
    auto* wordmark = text(QStringLiteral("talvio"), TextStyle { FontFamilies::chillax, 44, 500, 0, 0, Qt::white });
    wordmark->setWordWrap(false);
    column->addWidget(wordmark, 0, Qt::AlignHCenter);
    column->addStretch();
    auto* stack = new QGridLayout(page);
    stack->setContentsMargins(0, 0, 0, 0);
    // Both widgets go into the same grid cell, so they overlap and each covers the page. The zero
    // margins let the backdrop reach the edges.
    stack->addWidget(background, 0, 0);
    stack->addWidget(content, 0, 0);
    return page;
}

GALLERY_SCREEN("design-cyberpunk-background", QSize(420, 860), [] { return cyberpunkBackgroundScreen(); });

// The backdrop alone at ten times its strength, on black, to show where its parts lie.
QWidget* cyberpunkBackgroundStrongScreen()
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    page->setPalette(QPalette(Qt::black));
    // Uses the same two colours as the splash screen, with only the strength changed from 0.12 to
    // 1.2.
    auto* background = new CyberpunkBackground(argb(BrandColors::magenta), argb(BrandColors::pink), 1.2, page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(background);
    return page;
}

GALLERY_SCREEN("design-cyberpunk-background-strong", QSize(420, 600), [] { return cyberpunkBackgroundStrongScreen(); });

} // namespace
