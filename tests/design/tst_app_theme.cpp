/*
 * Checks the colours derived from a seed, the theme installed on the whole application, and how
 * scroll bars, overflow icons and focused buttons are drawn under it. The colour tests compute
 * through ColorScheme alone; the others change the shared QApplication and then compare its
 * settings, or pixels grabbed from real widgets. That shared state outlives a test, so the tests
 * that depend on it call apply or applyStyle themselves instead of counting on an earlier one.
 * Where a thumb is sampled, its rectangle is asked of the bar's own style, so the sampled point
 * follows the style's layout.
 */
#include "app/core/design/app_fonts.h"
#include "app/core/design/app_theme.h"
#include "app/features/chat/chat_home_state.h"
#include "app/features/chat/chat_message_list_view.h"
#include "app/features/connect/home/connect_scroll_area.h"
#include "app/features/intake/intake_select_page.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/text_editing_controller.h"
#include "packages/design_system/tokens/color_scheme.h"
#include "tests/support/test_environment.h"
#include "tests/support/virtual_clock.h"

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionSlider>
#include <QTest>
#include <QVBoxLayout>

// Qt Test runs the private slots as tests. A slot whose name ends in _data fills a table first,
// and the test of the same name then runs once for each row. The clock is a member, so these runs
// share it.
class TestAppTheme : public QObject {
    Q_OBJECT
    VirtualClock m_clock;

private slots:
    // A tone is the CIELAB lightness; out-of-gamut colours give up chroma, not lightness.
    void tonesHoldTheirLightness()
    {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        QFETCH(double, tone);
        const QColor colour = ColorScheme::fromTone(hue, chroma, tone);
        // The margin is strict: a tone of 40 may come back as anything between 39.4 and 40.6.
        QVERIFY2(std::abs(ColorScheme::toneOf(colour) - tone) < 0.6,
            qPrintable(QString("%1 has tone %2").arg(colour.name()).arg(ColorScheme::toneOf(colour))));
        // Hue means little for near-greys and close to black or white, so just the two sky-blue
        // rows and the out-of-gamut row get here. The difference is not wrapped round the colour
        // circle, so a row that reaches it needs a hue well away from 0, as 250 and 140 are.
        if (chroma >= 8.0 && tone > 5.0 && tone < 95.0)
            QVERIFY(std::abs(ColorScheme::hueOf(colour) - hue) < 4.0);
    }
    void tonesHoldTheirLightness_data()
    {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::addColumn<double>("tone");
        QTest::newRow("sky blue, mid") << 250.0 << 36.0 << 40.0;
        QTest::newRow("sky blue, light") << 250.0 << 36.0 << 90.0;
        QTest::newRow("neutral, dark") << 250.0 << 6.0 << 10.0;
        QTest::newRow("far out of gamut") << 140.0 << 150.0 << 50.0;
        QTest::newRow("black") << 0.0 << 0.0 << 0.0;
        QTest::newRow("white") << 0.0 << 0.0 << 100.0;
    }

    void theSchemeKeepsTheSeedsHue()
    {
        const QColor seed = argb(BrandColors::skyBlue);
        const ColorScheme scheme = ColorScheme::fromSeed(seed);
        QVERIFY(std::abs(ColorScheme::hueOf(scheme.primary) - ColorScheme::hueOf(seed)) < 4.0);
        // These roles sit at set tones, not at the seed's own. Primary and its container are 50
        // apart, surface and the text on it 88 apart, and that distance is what keeps one readable
        // on the other.
        QVERIFY(std::abs(ColorScheme::toneOf(scheme.primary) - 40.0) < 0.6);
        QVERIFY(std::abs(ColorScheme::toneOf(scheme.primaryContainer) - 90.0) < 0.6);
        QVERIFY(std::abs(ColorScheme::toneOf(scheme.surface) - 98.0) < 0.6);
        QVERIFY(std::abs(ColorScheme::toneOf(scheme.onSurface) - 10.0) < 0.6);
        QCOMPARE(scheme.onPrimary, QColor(Qt::white));
        QCOMPARE(scheme.surfaceContainerLowest, QColor(Qt::white));
        // Neutrals are nearly grey; the primary is clearly coloured.
        QVERIFY(ColorScheme::chromaOf(scheme.surface) < 8.0);
        QVERIFY(ColorScheme::chromaOf(scheme.primary) > 25.0);
    }

    void theThemeAppliesToTheWholeApplication()
    {
        AppFonts::load();
        AppTheme::apply();
        // The expected scheme is derived again from the same seed, so this test follows a change
        // in the derivation and fails only when the palette and the scheme disagree.
        const ColorScheme scheme = ColorScheme::fromSeed(argb(BrandColors::skyBlue));
        QCOMPARE(QApplication::font().family(), QString("Poppins"));
        QCOMPARE(QApplication::palette().color(QPalette::Highlight), scheme.primary);
        QCOMPARE(QApplication::palette().color(QPalette::Window), scheme.surface);
    }

    // Scroll bars: the sky-blue thumb over the pale blue track (half-transparent 0x96E2FF, over
    // white) in every state: at rest, after a move, under the pointer and disabled, either way up.
    void scrollBarsKeepTheirColoursInEveryState_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<QString>("state");
        // Two directions by four states give eight rows, named like "vertical, moved".
        for (const bool vertical : { true, false }) {
            for (const char* state : { "at rest", "moved", "under the pointer", "disabled" }) {
                QTest::addRow("%s, %s", vertical ? "vertical" : "horizontal", state)
                    << vertical << QString::fromLatin1(state);
            }
        }
    }
    void scrollBarsKeepTheirColoursInEveryState()
    {
        QFETCH(bool, vertical);
        QFETCH(QString, state);
        AppTheme::apply();
        QWidget host;
        // The track lets the background through. Grabbing the host, filled with opaque white,
        // gives a known blended colour to compare with.
        host.setAutoFillBackground(true);
        host.setPalette(QPalette(Qt::white));
        auto* bar = new QScrollBar(vertical ? Qt::Vertical : Qt::Horizontal, &host);
        bar->setRange(0, 100);
        // A page of 10 against a range of 100 makes a short thumb, which leaves the far end of the
        // track bare for sampling even at value 40.
        bar->setPageStep(10);
        const QSize size = vertical ? QSize(8, 200) : QSize(200, 8);
        bar->setGeometry(QRect(QPoint(0, 0), size));
        host.resize(size);
        host.show();
        QCOMPARE(vertical ? bar->width() : bar->height(), 8);
        if (state == QLatin1String("moved")) {
            bar->setValue(40);
            // Anything timed on this clock after the move gets five seconds to run, so the picture
            // shows the bar settled again.
            m_clock.advance(5'000);
        } else if (state == QLatin1String("under the pointer")) {
            QEvent enter(QEvent::Enter);
            // Styles learn of the pointer through this attribute, which initFrom turns into
            // State_MouseOver. No real cursor has to move.
            bar->setAttribute(Qt::WA_UnderMouse, true);
            QCoreApplication::sendEvent(bar, &enter);
        } else if (state == QLatin1String("disabled")) {
            bar->setEnabled(false);
        }
        bar->update();
        const QImage image = host.grab().toImage();

        QStyleOptionSlider option;
        // initFrom copies just the common part, such as rectangle, palette and state. The slider
        // fields must be filled by hand, or the style would work out a thumb for another range.
        option.initFrom(bar);
        option.orientation = bar->orientation();
        option.minimum = bar->minimum();
        option.maximum = bar->maximum();
        option.pageStep = bar->pageStep();
        // Both are needed to match the bar: in the moved state they are 40, and a position left at
        // 0 would place the thumb at the start.
        option.sliderPosition = option.sliderValue = bar->value();
        const QRect thumb
            = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QCOMPARE(image.pixelColor(thumb.center()), argb(AppTheme::scrollbarThumbColor));
        // Ten pixels from the far end and in the middle of the bar's thickness of 8.
        const QPoint trackPoint = vertical ? QPoint(4, 190) : QPoint(190, 4);
        QVERIFY(!thumb.contains(trackPoint));
        // The track colour at half strength over white: red (0x96 + 0xFF) / 2 is about 0xCA, green
        // (0xE2 + 0xFF) / 2 about 0xF0, and blue stays 0xFF.
        const QColor expected(0xCA, 0xF0, 0xFF);
        const QColor seen = image.pixelColor(trackPoint);
        // Red and green may be off by 2 from rounding in the blend. Blue must be exact, since 0xFF
        // over 0xFF has nothing to round.
        QVERIFY2(std::abs(seen.red() - expected.red()) <= 2 && std::abs(seen.green() - expected.green()) <= 2
                && seen.blue() == 255,
            qPrintable(seen.name()));
    }

    // The lists that once drew their own scroll bars take the theme's too.
    void everyListsScrollBarHasTheThemesColours_data()
    {
        QTest::addColumn<QString>("list");
        QTest::newRow("the Connect tab's scroll areas") << "connect";
        QTest::newRow("the chat's messages") << "chat";
        QTest::newRow("the intake's searchable list") << "intake";
    }
    void everyListsScrollBarHasTheThemesColours()
    {
        QFETCH(QString, list);
        AppTheme::apply();
        TestEnvironment environment;
        QWidget host;
        host.resize(400, 600);
        auto* layout = new QVBoxLayout(&host);
        QScrollBar* bar = nullptr;
        std::unique_ptr<ChatHomeState> chat;
        if (list == QLatin1String("connect")) {
            QScrollArea* area = makeConnectScrollArea(&host);
            layout->addWidget(area);
            // With so little content an as-needed bar would stay hidden, so it is forced on to be
            // laid out at full height.
            area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            bar = area->verticalScrollBar();
        } else if (list == QLatin1String("chat")) {
            chat = std::make_unique<ChatHomeState>(QString(), QString());
            auto* view = new ChatMessageListView(chat.get(), {}, &host);
            layout->addWidget(view);
            // The bar that floats over the rows.
            bar = view->findChild<QScrollBar*>(QString(), Qt::FindDirectChildrenOnly);
        } else {
            auto* page
                = new IntakeSelectPage(QStringLiteral("Cultural background"), QString(), { QStringLiteral("Asian") },
                    {}, new TextEditingController(QString(), &host), { 0, 1, [] {}, [] {}, {} }, &host);
            layout->addWidget(page);
            page->list()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            bar = page->list()->verticalScrollBar();
        }
        QVERIFY(bar);
        host.show();
        // Laying out a scroll area sets its bar's range from the content. That has to happen
        // before the values below, or it would overwrite them.
        QCoreApplication::processEvents();
        // The same numbers for the three lists put the thumb at the top and leave the bottom of
        // the track free.
        bar->setRange(0, 100);
        bar->setPageStep(10);
        bar->setValue(0);
        QCOMPARE(bar->sizeHint().width(), AppTheme::scrollbarThickness);
        QVERIFY(bar->height() > 40);
        // Here the bar is grabbed by itself, with no white host behind it, so the track keeps its
        // transparency in the image and its alpha can be checked.
        const QImage image = bar->grab().toImage();
        QStyleOptionSlider option;
        option.initFrom(bar);
        option.orientation = Qt::Vertical;
        // The slider position is left at its default of 0, which matches the value set on the bar.
        option.minimum = 0;
        option.maximum = 100;
        option.pageStep = 10;
        const QRect thumb
            = bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
        QCOMPARE(image.pixelColor(thumb.center()), argb(AppTheme::scrollbarThumbColor));
        // The track: the pale blue, at least half opaque where nothing lies under it.
        const QPoint trackPoint(bar->width() / 2, bar->height() - 3);
        QVERIFY(!thumb.contains(trackPoint));
        const QColor track = image.pixelColor(trackPoint);
        // 0x7E is 126, just under half of 255. The margin of 3 covers premultiplied storage: 0x96
        // (150) at alpha 128 is kept as 75 and read back as 149.
        QVERIFY2(track.alpha() >= 0x7E && std::abs(track.red() - 0x96) <= 3 && std::abs(track.green() - 0xE2) <= 3
                && track.blue() == 255,
            qPrintable(track.name(QColor::HexArgb)));
    }

    // The overflow icons of menu bars and tool bars load when first drawn: they are still Fusion's,
    // in every size, and a style set since does not leave them empty.
    void overflowIconsAreFusionsWhenDrawn_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("horizontal") << int(QStyle::SP_ToolBarHorizontalExtensionButton);
        QTest::newRow("vertical") << int(QStyle::SP_ToolBarVerticalExtensionButton);
    }
    void overflowIconsAreFusionsWhenDrawn()
    {
        QFETCH(int, which);
        // The column holds a plain int, which Qt Test can store without registering the enum, so
        // it is cast back here.
        const auto pixmap = QStyle::StandardPixmap(which);
        AppTheme::applyStyle();
        const QIcon deferred = QApplication::style()->standardIcon(pixmap);
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        const QIcon expected = fusion->standardIcon(pixmap);
        QVERIFY(!deferred.isNull());
        // The loop below walks the expected sizes alone, so an extra size would go unnoticed
        // without this comparison.
        QCOMPARE(deferred.availableSizes(), expected.availableSizes());
        for (const QSize size : expected.availableSizes())
            QCOMPARE(deferred.pixmap(size).toImage(), expected.pixmap(size).toImage());

        // This icon is fetched but not drawn before the application's style is replaced, so its
        // first drawing has to work without the style it came from.
        const QIcon orphan = QApplication::style()->standardIcon(pixmap);
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QCOMPARE(orphan.pixmap(QSize(16, 16)).toImage(), expected.pixmap(QSize(16, 16)).toImage());
        // Puts the theme's style back for later tests and shows that installing it a second time
        // still gives the right icon.
        AppTheme::applyStyle();
        QCOMPARE(QApplication::style()->standardIcon(pixmap).pixmap(QSize(16, 16)).toImage(),
            expected.pixmap(QSize(16, 16)).toImage());
    }

    // A styled button that took the focus from a click looks as it did before: the app's own ring
    // shows the keyboard's focus, and the style draws no frame inside the button's rounded shape.
    void aFocusedButtonLooksTheSame()
    {
        // The radius of 18 is half the height of 36, so the ends are full half circles and a
        // rectangular focus frame would show inside them.
        const QString sheet = QStringLiteral(
            "QPushButton { color: white; background: #b8225a; border: 1px solid #b8225a; border-radius: 18px;"
            " padding: 0 16px; }");
        AppTheme::applyStyle();
        QWidget window;
        auto* button = new QPushButton(QStringLiteral("Requests (1)"), &window);
        auto* other = new QPushButton(QStringLiteral("My Friends (1)"), &window);
        // Moved below the 36-pixel button so that the two do not overlap and the click lands where
        // it should.
        other->move(0, 60);
        button->setStyleSheet(sheet);
        button->resize(160, 36);
        window.resize(200, 120);
        window.show();
        // Keyboard focus takes effect only in an active window, so the test waits for activation
        // before it moves any focus.
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Once the keyboard has moved the focus, Qt marks every later focus of the window as
        // keyboard focus, clicks too.
        QTest::keyClick(&window, Qt::Key_Tab);
        // The reference picture needs the button without focus, so the other one holds it
        // meanwhile.
        other->setFocus();
        const QImage before = button->grab().toImage();
        QTest::mouseClick(button, Qt::LeftButton);
        // Without this check the comparison would also pass if the click had not moved the focus
        // at all.
        QVERIFY(button->hasFocus());
        QCOMPARE(button->grab().toImage(), before);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestAppTheme)
#include "tst_app_theme.moc"
