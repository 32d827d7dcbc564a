/*
 * Runs the reels page against a whole fake backend and checks that a like and a "Not Interested"
 * outlast a refresh. ReelsEndToEnd builds the backend, the player plugin and the page, and gives
 * the tests helpers to refresh, page through the feed and tap. A test acts on the page, waits for
 * the effect, calls refresh() and compares the feed with what it held before.
 */
#include "app/features/reels/reels_clip_page.h"
#include "app/features/reels/reels_feed_controller.h"
#include "app/features/reels/reels_feed_screen.h"
#include "app/platform/plugin_registry.h"
#include "tests/social/social_backend.h"
#include "tests/support/fake_network_video_player.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QMouseEvent>
#include <QTest>

namespace {

// The reels page against the whole fake backend, signed in as the demo user, with players that
// load at once.
struct ReelsEndToEnd {
    SocialBackend b;
    ReelsFeedScreen* screen = nullptr;

    ReelsEndToEnd()
    {
        // The plugin is registered before the page is built, so the page's clips find the fake
        // player.
        PluginRegistry::instance().registerPlugin(std::make_unique<FakeNetworkVideoPlayerPlugin>());
        screen = new ReelsFeedScreen(true);
        b.root.navigator.push(screen);
        b.root.navigator.show();
    }
    ~ReelsEndToEnd()
    {
        // Takes the fake player out of the shared registry, so that it does not stay behind for
        // the next test.
        PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(NetworkVideoPlayerPlugin::kChannel));
    }

    ReelsFeedController* feed() const { return screen->controller(); }
    bool loaded() const { return !feed()->isLoading() && !feed()->clips().isEmpty(); }
    void refresh()
    {
        // Clips already held would satisfy loaded() at once, so the wait also asks for one more
        // feed request than before.
        const int before = int(b.requests("GET", "/video/clips/feed/v2").size());
        feed()->loadFeed(true);
        QVERIFY(WidgetTest::waitFor(
            [&] { return b.requests("GET", "/video/clips/feed/v2").size() > before && loaded(); }));
    }
    // Every clip id of the feed, paging to its end.
    QStringList allIds()
    {
        while (feed()->hasMore()) {
            const int before = int(feed()->clips().size());
            feed()->loadFeed();
            if (!WidgetTest::waitFor([&] { return !feed()->isLoading() && feed()->clips().size() >= before; }))
                break;
            // A page that brought nothing new ends the loop, which could otherwise go on for as
            // long as hasMore() stays true.
            if (feed()->clips().size() == before)
                break;
        }
        QStringList ids;
        for (const ClipItem& clip : feed()->clips())
            ids << clip.clipId;
        return ids;
    }
    // Returns a copy, which stays usable after a refresh replaces the list.
    std::optional<ClipItem> clip(const QString& id) const
    {
        for (const ClipItem& held : feed()->clips()) {
            if (held.clipId == id)
                return held;
        }
        return std::nullopt;
    }
    void tapAt(const QPointF& onPage)
    {
        // The events go to the screen and not to the page, so the point is first converted from
        // page to screen coordinates.
        const QPointF at = screen->currentPage()->mapTo(screen, onPage);
        QMouseEvent press(QEvent::MouseButtonPress, at, screen->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &press);
        // The release names the left button as its cause but lists no button as held, as Qt
        // reports it once the button is up.
        QMouseEvent release(
            QEvent::MouseButtonRelease, at, screen->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(screen, &release);
    }
};

} // namespace

class TestReelsEndToEnd : public QObject {
    Q_OBJECT

private slots:
    // A like tapped on the page is kept by the backend: a refresh brings the clip back liked,
    // counted once.
    void likeKeptAfterRefresh()
    {
        ReelsEndToEnd e;
        QVERIFY(WidgetTest::waitFor([&] { return e.loaded() && e.screen->currentPage(); }));
        // Copied before the tap, so its like count is still the old one in the comparison after
        // the refresh.
        const ClipItem first = e.feed()->clips().first();
        QVERIFY(!first.userLiked);
        e.tapAt(e.screen->currentPage()->likeRect().center());
        QVERIFY(WidgetTest::waitFor([&] { return e.b.requests("POST", "/like").size() == 1; }));
        QVERIFY(e.clip(first.clipId)->userLiked);
        e.refresh();
        const std::optional<ClipItem> again = e.clip(first.clipId);
        QVERIFY(again);
        QVERIFY(again->userLiked);
        QCOMPARE(again->likeCount, first.likeCount + 1);
        QCOMPARE(e.b.requests("POST", "/like").first().path,
            QStringLiteral("/video/clips/%1/like").arg(first.clipId));
    }

    // "Not Interested" from the clip's menu takes the clip out at once, and the backend leaves it
    // out of every page after a refresh; the other clips stay.
    void notInterestedGoneAfterRefresh()
    {
        ReelsEndToEnd e;
        QVERIFY(WidgetTest::waitFor([&] { return e.loaded(); }));
        const QStringList before = e.allIds();
        // More than one page, so the later comparison covers paging as well.
        QVERIFY(before.size() > ReelsFeedController::kPageSize);
        const QString dropped = before.at(1);
        e.screen->showClipMenu(1);
        QWidget* row = nullptr;
        // The menu may take a moment to appear, so the row is looked up again on every try.
        QVERIFY(WidgetTest::waitFor([&] {
            row = WidgetTest::findByText(&e.b.root.navigator, QStringLiteral("Not Interested"));
            return row && row->isVisible();
        }));
        WidgetTest::click(row);
        QVERIFY(WidgetTest::waitFor([&] { return !e.clip(dropped); }));
        QCOMPARE(e.feed()->clips().size(), before.size() - 1);
        e.refresh();
        QStringList expected = before;
        expected.removeAll(dropped);
        // The refresh starts the feed again, so allIds() pages to the end once more; the order of
        // the remaining clips has to match too.
        QCOMPARE(e.allIds(), expected);
    }
};

TALVIO_TEST_MAIN(TestReelsEndToEnd)
#include "tst_reels_end_to_end.moc"
