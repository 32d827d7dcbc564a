/*
 * Checks the palette, shadows, type styles, glass card and title bar against fixed expected
 * values. Time is the main input: a test puts up a VirtualClock for the hour it wants and then
 * reads the static TalvioTheme getters, which answer for that hour. The clock therefore has to
 * exist before the getter is called or the card is built, and where a test needs two hours in
 * turn, braces end the first clock before the second starts. Table-driven tests take their rows
 * from the function of the same name ending in _data.
 */
#include "app/core/design/app_fonts.h"
#include "app/core/design/c_shadows.h"
#include "app/core/design/glass_card.h"
#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/core/design/typography.h"
#include "app/widgets/common_styles.h"
#include "packages/design_system/foundation/backdrop_blur.h"
#include "packages/design_system/foundation/box_shadow_effect.h"
#include "packages/design_system/foundation/round_icon_button.h"
#include "tests/support/virtual_clock.h"
#include "tests/support/widget_test_helpers.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

using TokenGetter = QColor (*)();

// The date is the same for all callers, so rows built with this differ in time of day alone.
QDateTime at(int hour, int minute)
{
    return QDateTime(QDate(2026, 3, 10), QTime(hour, minute));
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase once before the
// rest. A slot ending in _data is not a test of its own: it fills the table, and its partner then
// runs once per row.
class TestTalvioTheme : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    // The palette follows the local hour: dark from 20:00 to 06:59.
    void darkFromEightInTheEveningToSevenInTheMorning()
    {
        QFETCH(QDateTime, now);
        QFETCH(bool, dark);
        // Must stand before the theme is read, and stays in force until the function returns.
        VirtualClock clock(now);
        QCOMPARE(TalvioTheme::isDark(), dark);
        QCOMPARE(TalvioTheme::scaffoldBg(), QColor::fromRgba(dark ? 0xFF0D0D0D : 0xFFF5F5F7));
        // Shadows belong to the light palette, so the list is empty exactly when dark is true.
        QCOMPARE(TalvioTheme::cardShadow().isEmpty(), dark);
    }
    void darkFromEightInTheEveningToSevenInTheMorning_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("dark");
        // The rows sit on both sides of the two switches: 19:59 light and 20:00 dark, 06:59 dark
        // and 07:00 light. 23:59 and 00:00 guard the wrap at midnight, because the dark span is
        // "from 20 or before 7" and no single rising range of hours covers it.
        QTest::newRow("19:59") << at(19, 59) << false;
        QTest::newRow("20:00") << at(20, 0) << true;
        QTest::newRow("23:59") << at(23, 59) << true;
        QTest::newRow("00:00") << at(0, 0) << true;
        QTest::newRow("06:59") << at(6, 59) << true;
        QTest::newRow("07:00") << at(7, 0) << false;
        QTest::newRow("12:00") << at(12, 0) << false;
    }

    // Nothing is cached: the same getter answers differently once the clock passes 20:00.
    void everyReadConsultsTheClock()
    {
        VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(19, 59, 59)));
        QCOMPARE(TalvioTheme::textPrimary(), QColor::fromRgba(0xFF1F2937));
        // The argument is in milliseconds: 19:59:59 plus 1000 is exactly 20:00:00, the first dark
        // moment.
        clock.advance(1000);
        QCOMPARE(TalvioTheme::textPrimary(), QColor::fromRgba(0xFFFFFFFF));
    }

    // Every token, dark and light, with its alpha (translucent tokens keep theirs).
    void tokenValues()
    {
        QFETCH(QString, token);
        QFETCH(TokenGetter, getter);
        // QRgb is laid out as 0xAARRGGBB, so comparing it with rgba() checks the alpha byte along
        // with the colour.
        QFETCH(QRgb, dark);
        QFETCH(QRgb, light);
        {
            // The inner braces end this clock before the noon one is created, so the two never
            // overlap.
            VirtualClock clock(at(21, 0));
            QCOMPARE(getter().rgba(), dark);
        }
        {
            VirtualClock clock(at(12, 0));
            QCOMPARE(getter().rgba(), light);
        }
    }
    void tokenValues_data()
    {
        QTest::addColumn<QString>("token");
        // The column holds the getter, not its colour. The colour depends on the hour, so it must
        // be read in the test body under that test's clock, not while the table is being filled.
        QTest::addColumn<TokenGetter>("getter");
        QTest::addColumn<QRgb>("dark");
        QTest::addColumn<QRgb>("light");
        // The name serves twice, as the row's tag in the test output and as the value of the token
        // column.
        auto row = [](const char* name, TokenGetter getter, QRgb dark, QRgb light) {
            QTest::newRow(name) << QString::fromLatin1(name) << getter << dark << light;
        };
        row("textPrimary", TalvioTheme::textPrimary, 0xFFFFFFFF, 0xFF1F2937);
        row("headerIcon", TalvioTheme::headerIcon, 0xFFFFFFFF, 0xFF1F2937);
        // Dark text tokens are often white with reduced alpha: 0xA6 is 166 of 255, about 65 %. The
        // light counterpart here is an opaque grey.
        row("textSecondary", TalvioTheme::textSecondary, 0xA6FFFFFF, 0xFF6B7280);
        row("textTertiary", TalvioTheme::textTertiary, 0x66FFFFFF, 0xFF9CA3AF);
        row("textHint", TalvioTheme::textHint, 0x66FFFFFF, 0xFF9CA3AF);
        row("iconSecondary", TalvioTheme::iconSecondary, 0x99FFFFFF, 0xFF6B7280);
        row("chevronColor", TalvioTheme::chevronColor, 0x4DFFFFFF, 0xFF9CA3AF);
        row("cursorColor", TalvioTheme::cursorColor, 0xFFFFFFFF, 0xFFB8205B);
        row("scaffoldBg", TalvioTheme::scaffoldBg, 0xFF0D0D0D, 0xFFF5F5F7);
        row("cardBg", TalvioTheme::cardBg, 0x12FFFFFF, 0xFFFFFFFF);
        row("cardBorder", TalvioTheme::cardBorder, 0x1FFFFFFF, 0xFFE8E8ED);
        row("outlineBorder", TalvioTheme::outlineBorder, 0x4DFFFFFF, 0xFFE5E7EB);
        row("divider", TalvioTheme::divider, 0x0FFFFFFF, 0xFFE5E7EB);
        row("modalBg", TalvioTheme::modalBg, 0xFF1A1A2E, 0xFFFFFFFF);
        row("inputFill", TalvioTheme::inputFill, 0x14FFFFFF, 0xFFF3F4F6);
        row("inputBorder", TalvioTheme::inputBorder, 0x2EFFFFFF, 0xFFE5E7EB);
        row("avatarFallbackBg", TalvioTheme::avatarFallbackBg, 0x33FFFFFF, 0xFFF3F4F6);
        // By day the scrim has alpha 0 and so paints nothing; by night it is black at 0x2E, 46 of
        // 255 or about 18 %.
        row("readabilityScrim", TalvioTheme::readabilityScrim, 0x2E000000, 0x00000000);
        row("faintFill", TalvioTheme::faintFill, 0x0AFFFFFF, 0xFFF9FAFB);
        row("strongFill", TalvioTheme::strongFill, 0x33FFFFFF, 0xFFE5E7EB);
        row("drawerBg", TalvioTheme::drawerBg, 0xFF0D0D0D, 0xFFFFFFFF);
        row("drawerActiveItemText", TalvioTheme::drawerActiveItemText, 0xFFB8205B, 0xFFFFFFFF);
        row("drawerInactiveItemBorder", TalvioTheme::drawerInactiveItemBorder, 0x28FFFFFF, 0xFFE8E8ED);
        row("drawerInactiveItemBg", TalvioTheme::drawerInactiveItemBg, 0x19FFFFFF, 0xFFF5F5F7);
        row("drawerSearchBorder", TalvioTheme::drawerSearchBorder, 0x80FFFFFF, 0xFFE5E7EB);
        row("drawerSearchFill", TalvioTheme::drawerSearchFill, 0x1EFFFFFF, 0xFFF3F4F6);
        row("drawerInactiveItemText", TalvioTheme::drawerInactiveItemText, 0xFFFFFFFF, 0xFF1F2937);
        row("drawerTimestampText", TalvioTheme::drawerTimestampText, 0xA6FFFFFF, 0xFF6B7280);
    }

    void glowOpacitiesAndCardShadow()
    {
        {
            VirtualClock clock(at(22, 0));
            QCOMPARE(TalvioTheme::glowOpacityTopRight(), 0.14);
            QCOMPARE(TalvioTheme::glowOpacityBottomLeft(), 0.10);
            QVERIFY(TalvioTheme::cardShadow().isEmpty());
        }
        // The dark clock ended with its block, so the rest of the function runs at 09:00.
        VirtualClock clock(at(9, 0));
        QCOMPARE(TalvioTheme::glowOpacityTopRight(), 0.08);
        QCOMPARE(TalvioTheme::glowOpacityBottomLeft(), 0.06);
        // List equality also compares the order, so the stronger shadow (alpha 0x0A) has to come
        // before the fainter one (0x05).
        const QList<BoxShadow> expected {
            BoxShadow { QColor::fromRgba(0x0A000000), QPointF(0, 2), 8, 0 },
            BoxShadow { QColor::fromRgba(0x05000000), QPointF(0, 1), 2, 0 },
        };
        QCOMPARE(TalvioTheme::cardShadow(), expected);
    }

    void fixedShadowsAreCreatedOnce()
    {
        // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
        // commas inside the braces.
        QCOMPARE(
            CShadows::sm(), (QList<BoxShadow> { BoxShadow { QColor::fromRgba(0x0D000000), QPointF(0, 2), 10, 0 } }));
        QCOMPARE(
            CShadows::md(), (QList<BoxShadow> { BoxShadow { QColor::fromRgba(0x14000000), QPointF(0, 4), 15, 0 } }));
        // Equal addresses mean both calls hand out the same list. This compiles only while sm()
        // returns a reference, since a temporary has no address to take.
        QCOMPARE(&CShadows::sm(), &CShadows::sm());
    }

    void secondaryTextStyleIsTheBodyInGrey()
    {
        const TextStyle body = AppTypography::body();
        QCOMPARE(body.fontFamily, QStringLiteral("Poppins"));
        QCOMPARE(body.fontSize, 15.0);
        QCOMPARE(body.fontWeight, 400);
        QCOMPARE(body.height, 1.5);
        QCOMPARE(body.color, QColor::fromRgba(0xFF1F2937));
        // A copy with just the colour changed: comparing whole styles then also shows that
        // secondary() leaves the family, size, weight and line height as they were.
        TextStyle grey = body;
        grey.color = QColor::fromRgba(0xFF6B7280);
        QCOMPARE(TextStyleExtension::secondary(body), grey);
    }

    // In the light palette: card fill, border, the default radius 20, the two shadows, no frost.
    void lightGlassCardHasShadowsAndNoBlur()
    {
        VirtualClock clock(at(12, 0));
        auto* child = new QLabel(QStringLiteral("content"));
        // The factory returns a raw pointer without a parent, so the unique_ptr owns the card. The
        // card in turn becomes the parent of the label, as the last check shows, and deletes it.
        std::unique_ptr<QWidget> card(TalvioTheme::glassCard(child, QMargins(16, 16, 16, 16)));
        auto* glass = qobject_cast<GlassCard*>(card.get());
        // The cast gives null for another widget type, and QVERIFY then leaves the test before the
        // pointer is used.
        QVERIFY(glass);
        QCOMPARE(glass->decoration().borderRadius, BorderRadius::all(20));
        QCOMPARE(glass->decoration().color, QColor(Qt::white));
        QCOMPARE(glass->decoration().borderColor, QColor::fromRgba(0xFFE8E8ED));
        QCOMPARE(glass->decoration().borderWidth, 1.0);
        QVERIFY(!glass->isFrosted());
        auto* effect = qobject_cast<BoxShadowEffect*>(glass->graphicsEffect());
        QVERIFY(effect);
        QCOMPARE(effect->shadows(), TalvioTheme::cardShadow());
        QCOMPARE(child->parentWidget(), card.get());
    }

    // In the dark palette the card has no shadow and frosts what lies behind it.
    void darkGlassCardFrostsItsBackdrop()
    {
        VirtualClock clock(at(21, 0));
        // Declared after the clock, so the window and its children are destroyed while the virtual
        // time still holds.
        QWidget window;
        window.resize(300, 200);
        // A sharp edge behind the card: the frost must soften it.
        auto* backdrop = new QWidget(&window);
        // The white ends at window x = 150. The card starts at x = 50, so in the card's own image
        // the edge falls at 150 - 50 = 100.
        backdrop->setGeometry(0, 0, 150, 200);
        backdrop->setAutoFillBackground(true);
        backdrop->setPalette(QPalette(Qt::white));
        window.setAutoFillBackground(true);
        window.setPalette(QPalette(Qt::black));
        auto* card = new GlassCard(new QWidget, QMargins(), QMargins(), 16, &window);
        card->setGeometry(50, 50, 200, 100);
        window.show();
        clock.advance(0);
        QVERIFY(card->isFrosted());
        QVERIFY(!card->graphicsEffect());
        QCOMPARE(card->decoration().borderRadius, BorderRadius::all(16));
        const QImage image = card->backdrop()->image();
        QCOMPARE(image.size(), QSize(200, 100));
        // The white half shows at the left, black at the right, and a soft blend at the edge (x = 100).
        QCOMPARE(qRed(image.pixel(5, 50)), 255);
        // Both this pixel and the one at x = 5 lie 95 from the edge, far enough for the blur to
        // leave pure white and pure black there.
        QCOMPARE(qRed(image.pixel(195, 50)), 0);
        // Red alone is enough, as a blend of white and black is grey with equal channels.
        const int edge = qRed(image.pixel(100, 50));
        // An unblurred edge would read 0 or 255; a blend near the middle, about 127, falls well
        // inside these limits.
        QVERIFY2(edge > 60 && edge < 200, qPrintable(QString::number(edge)));
        // This is 20 pixels into the black half, so light here shows that the blur spreads and is
        // not just one softened pixel.
        QVERIFY(qRed(image.pixel(120, 50)) > 0);
    }

    // A card built before 20:00 keeps its light look until it is built again.
    void aCardKeepsItsPaletteUntilRebuilt()
    {
        VirtualClock clock(QDateTime(QDate(2026, 3, 10), QTime(19, 59, 30)));
        GlassCard card(nullptr, {}, {}, 20);
        // 19:59:30 plus 60 seconds is 20:00:30, past the switch.
        clock.advance(60 * 1000);
        // Makes sure the theme has really turned dark; otherwise the unchanged white below would
        // prove nothing.
        QVERIFY(TalvioTheme::isDark());
        QCOMPARE(card.decoration().color, QColor(Qt::white));
        GlassCard rebuilt(nullptr, {}, {}, 20);
        QCOMPARE(rebuilt.decoration().color, QColor::fromRgba(0x12FFFFFF));
    }

    void titleBarCallsItsCallbacks()
    {
        // Separate counters with different click counts, one back and two option, so that swapped
        // callbacks would show up as 2 and 1. The option callback is the first argument and the
        // back callback the second.
        int back = 0;
        int option = 0;
        std::unique_ptr<QWidget> bar(
            myAppBarChatWithOption([&] { ++option; }, [&] { ++back; }, QStringLiteral("Credits Wallet")));
        bar->resize(400, 60);
        bar->show();
        QCOMPARE(bar->height(), 60);
        QCOMPARE(bar->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        auto* title = WidgetTest::find<StyledText>(bar.get(), QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("Credits Wallet"));
        QCOMPARE(title->style().fontFamily, FontFamilies::chillax);
        QCOMPARE(title->style().letterSpacing, -0.5);
        auto* backButton = WidgetTest::find<RoundIconButton>(bar.get(), QStringLiteral("backButton"));
        auto* optionButton = WidgetTest::find<RoundIconButton>(bar.get(), QStringLiteral("optionButton"));
        QVERIFY(backButton && optionButton);
        QCOMPARE(backButton->size(), QSize(44, 44));
        QCOMPARE(optionButton->size(), QSize(44, 44));
        QCOMPARE(backButton->geometry().left(), 8);
        // QRect::right() is the last pixel inside, hence the extra 1: 400 - 8 - 1 = 391, the
        // mirror of the left button's margin of 8.
        QCOMPARE(optionButton->geometry().right(), 400 - 8 - 1);
        QCOMPARE(backButton->materialIcon(), MaterialIcon::arrow_back_ios_new);
        WidgetTest::click(backButton);
        WidgetTest::click(optionButton);
        WidgetTest::click(optionButton);
        QCOMPARE(back, 1);
        QCOMPARE(option, 2);
        // The bar is magenta and the title centred on it.
        const QImage image = WidgetTest::render(bar.get(), QSize(400, 60));
        // The back button covers x from 8 to 51, so x = 100 near the top edge shows the bar's own
        // fill.
        QCOMPARE(image.pixelColor(100, 5), QColor::fromRgba(0xFFB8205B));
        // One pixel of tolerance covers rounding, since a title of odd width cannot be centred
        // exactly on 400.
        QVERIFY(std::abs(title->geometry().center().x() - 200) <= 1);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestTalvioTheme)
#include "tst_talvio_theme.moc"
