#include "app/core/design/styled_text.h"
#include "app/core/design/talvio_theme.h"
#include "app/features/results/insight_card.h"
#include "app/features/results/transcript_watch.h"
#include "app/features/results/video_call_results_controller.h"
#include "app/features/results/video_call_results_screen.h"
#include "app/features/results/video_session_result.h"
#include "tests/results/results_fixture.h"
#include "tests/support/root_navigator.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

// The results page as it is read: at the window's size, scrolled down to its end.
class TestResultsPage : public QObject {
    Q_OBJECT

private slots:
    // At night the insights arrive after the page opened, below the fold. Scrolled to, every card
    // is drawn on its own dark glass (never a white panel) with its title readable on it.
    void cardsBelowTheFoldAreReadable()
    {
        ResultsFixture r;
        r.f.clock.setNow(QDateTime(QDate(2026, 1, 15), QTime(21, 0)));
        QVERIFY(TalvioTheme::isDark());
        r.f.server.on("GET", "/video/transcript/{roomId}",
            FakeResponse::rawJson(R"({"status":"completed","insights":)" + kInsightsJson + "}"));
        VideoSessionResult call;
        call.sessionId = call.roomId = QStringLiteral("room-1");
        call.durationMs = 725'000;
        call.partnerId = QStringLiteral("p-1");
        call.partnerName = QStringLiteral("Maya");
        call.endTime = QDateTime(QDate(2026, 1, 15), QTime(21, 5));
        RootNavigator root;
        root.navigator.resize(480, 860);
        root.navigator.show();
        auto* screen = new VideoCallResultsScreen(call);
        root.navigator.push(screen);
        QVERIFY(r.runUntil([&] { return screen->controller()->transcript().hasInsights(); }, 60'000));
        r.f.clock.advance(1000);
        QCoreApplication::processEvents();

        const QList<InsightCard*> cards = screen->findChildren<InsightCard*>();
        QCOMPARE(cards.size(), 6);
        auto* scroll = screen->findChild<QScrollArea*>();
        QVERIFY(scroll);
        const auto inView
            = [&](QWidget* card) { return QRect(card->mapTo(scroll->viewport(), QPoint(0, 0)), card->size()); };
        QVERIFY(!scroll->viewport()->rect().intersects(inView(cards.last())));
        // Read down the page the way a wheel moves it, a step at a time.
        QScrollBar* bar = scroll->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 120);
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();

        const QImage shot = screen->grab().toImage();
        int checked = 0;
        for (InsightCard* card : cards) {
            const QRect box(card->mapTo(screen, QPoint(0, 0)), card->size());
            if (!scroll->viewport()->rect().contains(inView(card)))
                continue;
            const QColor glass = shot.pixelColor(box.left() + 10, box.center().y());
            QVERIFY2(glass.lightness() < 100, qPrintable(card->title() + QStringLiteral(": ") + glass.name()));
            StyledText* title = nullptr;
            for (StyledText* text : card->findChildren<StyledText*>()) {
                if (text->text() == card->title())
                    title = text;
            }
            QVERIFY(title);
            const QRect titleBox(title->mapTo(screen, QPoint(0, 0)), title->size());
            const double contrast = WidgetTest::contrastRatio(WidgetTest::inkIn(shot, titleBox, glass), glass);
            QVERIFY2(contrast >= 4.5, qPrintable(card->title() + QStringLiteral(": ") + QString::number(contrast)));
            ++checked;
        }
        // The cards that were below the fold are among those checked.
        QVERIFY(checked >= 3);
    }
};

TALVIO_TEST_MAIN(TestResultsPage)
#include "tst_results_page.moc"
