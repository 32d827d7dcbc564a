/*
 * Drives PhotoFeature through consent, countdown, capture, watermark and upload, and checks what
 * it sends, shows and stores. PhotoRoom plays the call: the feature's hooks read its fields
 * whenever they are called, so a test can change the room while a photo is under way. Data rows
 * spell out the exchange in words that photoStep() turns into calls, and photoFlags() turns the
 * resulting state into one string to compare. Countdowns move only with a virtual clock, while
 * requests go over HTTP either to a server with scripted replies or to a fake backend that files
 * the photos.
 */
#include "app/config/env_config.h"
#include "app/core/session/user_session.h"
#include "app/features/call/in_call/photo_feature.h"
#include "tests/call/recording_messenger.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_auth_client.h"
#include "tests/support/log_capture.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"
#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"
#include "tools/fake-backend/fault_area.h"
#include "tools/fake-backend/photo_area.h"

#include <QBuffer>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// One constant for adding the account and for issuing its tokens, since both must name the same
// account.
const QString kPhotoAccount = QStringLiteral("photos@talvio.app");

// Bodies are compared as text so that a mismatch prints both of them in full.
QString photoJsonText(const Json& json)
{
    return QString::fromStdString(json.dump());
}

// A room as the photo feature sees it: its messenger, ids, call view and the notices it shows.
struct PhotoRoom {
    std::shared_ptr<RecordingMessenger> messenger = std::make_shared<RecordingMessenger>();
    // When false, the hook hands out no messenger, but the recording one stays alive. A test can
    // then still prove that nothing was sent.
    bool hasMessenger = true;
    bool mounted = true;
    std::optional<QString> roomId = QStringLiteral("room-7");
    std::optional<QString> partnerId = QStringLiteral("partner-1");
    // Null until giveCallView() is called. Without a view there is nothing to capture, so a
    // countdown ends with no photo and no upload.
    std::unique_ptr<QWidget> callView;
    QStringList notices;
    int changes = 0;

    // The hooks keep a pointer to this room, so it must outlive the feature and must not be moved.
    // The tests declare the room before the photo, which makes the photo go first.
    std::unique_ptr<PhotoFeature> make(bool captureSupported = true)
    {
        PhotoFeature::Hooks hooks;
        // The return type is written out because the two returns differ: one is a null pointer,
        // the other a pointer to the recording messenger.
        hooks.getMessenger = [this]() -> std::shared_ptr<InCallMessenger> {
            if (!hasMessenger)
                return nullptr;
            return messenger;
        };
        hooks.getRoomId = [this] { return roomId; };
        hooks.getPartnerUserId = [this] { return partnerId; };
        // The feature gets a plain pointer; the view still belongs to the room.
        hooks.getCaptureBoundary = [this] { return callView.get(); };
        hooks.isMounted = [this] { return mounted; };
        hooks.onStateChanged = [this] { ++changes; };
        hooks.showNotice = [this](const InCallNotice& notice) { notices << notice.text; };
        return std::make_unique<PhotoFeature>(std::move(hooks), captureSupported);
    }

    // A dark call view of the given size to photograph.
    void giveCallView(QSize size)
    {
        callView = std::make_unique<QWidget>();
        callView->resize(size);
        // Without this the widget need not paint its palette colour, and the captured picture
        // could not be checked for dark blue.
        callView->setAutoFillBackground(true);
        QPalette palette = callView->palette();
        palette.setColor(QPalette::Window, Qt::darkBlue);
        callView->setPalette(palette);
    }
};

// One word per step: tap, request (the partner asks), approve, deny, yes / no / silent (the
// partner's answer: true, false, no "approved"), countdown (the partner's countdown arrives).
void photoStep(PhotoFeature& photo, const QString& step)
{
    // A misspelt word in a row marks the test as failed. QFAIL returns from this helper only,
    // though, so the caller's loop still goes on with the next step.
    if (step == "tap")
        photo.onPhotoButtonTap();
    else if (step == "request")
        photo.handlePhotoRequest(QStringLiteral("partner-1"));
    else if (step == "approve")
        photo.approvePhotoRequest();
    else if (step == "deny")
        photo.denyPhotoRequest();
    else if (step == "yes")
        photo.handlePhotoResponse(Json { { "approved", true } });
    else if (step == "no")
        photo.handlePhotoResponse(Json { { "approved", false } });
    else if (step == "silent")
        photo.handlePhotoResponse(Json::object());
    else if (step == "countdown")
        photo.handlePhotoCountdownReceived();
    else
        QFAIL(qPrintable("unknown step " + step));
}

// "approved pending incoming counting": the four flags the button is drawn from.
QString photoFlags(const PhotoFeature& photo)
{
    // The order of the words is fixed, so rows must spell them the same way. Tapping, being asked
    // and then approving gives "approved pending"; with no flag set the string is empty.
    QStringList flags;
    if (photo.photosApproved())
        flags << "approved";
    if (photo.isRequestPending())
        flags << "pending";
    if (photo.hasIncomingRequest())
        flags << "incoming";
    if (photo.isCountingDown())
        flags << "counting";
    return flags.join(' ');
}

} // namespace

// The consensual photo: the consent exchange, the countdown on both sides, the capture and its
// stamp, and the upload against the fake backend.
class TestPhotoFeature : public QObject {
    Q_OBJECT

private slots:
    // Each row lists the steps, the messages that must have gone to the partner, the flags left at
    // the end and the notices shown, all in order. A step that should do nothing shows up as
    // something missing from the other lists.
    void handshake_data()
    {
        QTest::addColumn<bool>("capture");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("flags");
        QTest::addColumn<QStringList>("notices");
        const QString asked = "Photo request sent to your match";
        const QString approved = "Photos approved! Tap the camera to take a photo.";
        // The second tap falls while the first request is still open, so it sends no message and
        // shows no notice.
        QTest::newRow("ask once") << true << QStringList { "tap", "tap" } << QStringList { "photo request" }
                                  << "pending" << QStringList { asked };
        QTest::newRow("partner approves") << true << QStringList { "tap", "yes" } << QStringList { "photo request" }
                                          << "approved" << QStringList { asked, approved };
        // A decline ends the open request, so the next tap may ask again: two requests go out, and
        // three notices are shown.
        QTest::newRow("partner declines, ask again")
            << true << QStringList { "tap", "no", "tap" } << QStringList { "photo request", "photo request" }
            << "pending" << QStringList { asked, "Photo request declined", asked };
        // An answer without "approved" counts as a no. Consent has to be stated, never assumed
        // from a reply that is incomplete.
        QTest::newRow("no approved is a decline")
            << true << QStringList { "tap", "silent" } << QStringList { "photo request" } << ""
            << QStringList { asked, "Photo request declined" };
        QTest::newRow("approve the partner") << true << QStringList { "request", "approve" }
                                             << QStringList { "photo response true" } << "approved" << QStringList {};
        QTest::newRow("deny the partner") << true << QStringList { "request", "deny" }
                                          << QStringList { "photo response false" } << "" << QStringList {};
        // Approving the partner sends the answer and sets the approval, but the own request stays
        // open until it is answered itself, so both flags are set.
        QTest::newRow("both ask at once")
            << true << QStringList { "tap", "request", "approve" }
            << QStringList { "photo request", "photo response true" } << "approved pending" << QStringList { asked };
        // Once photos are approved, another request raises no "incoming" flag and sends no second
        // answer.
        QTest::newRow("request after approval shows nothing")
            << true << QStringList { "request", "approve", "request" } << QStringList { "photo response true" }
            << "approved" << QStringList {};
        // The first tap after the approval starts the count and tells the partner. The second tap
        // and the partner's own countdown arrive while it runs, so neither sends another message
        // nor starts a second count.
        QTest::newRow("approved tap counts down on both sides")
            << true << QStringList { "request", "approve", "tap", "tap", "countdown" }
            << QStringList { "photo response true", "photo countdown" } << "approved counting" << QStringList {};
        QTest::newRow("partner's countdown, photos never approved")
            << true << QStringList { "countdown" } << QStringList {} << "" << QStringList {};
        // Having asked is not consent: the partner's countdown is ignored and the request simply
        // stays open.
        QTest::newRow("partner's countdown while the own request waits")
            << true << QStringList { "tap", "countdown" } << QStringList { "photo request" } << "pending"
            << QStringList { asked };
        QTest::newRow("partner's countdown after a decline")
            << true << QStringList { "request", "deny", "countdown" } << QStringList { "photo response false" } << ""
            << QStringList {};
        QTest::newRow("partner's countdown once the partner approved")
            << true << QStringList { "tap", "yes", "countdown" } << QStringList { "photo request" }
            << "approved counting" << QStringList { asked, approved };
        QTest::newRow("partner's countdown once approved here")
            << true << QStringList { "request", "approve", "countdown" } << QStringList { "photo response true" }
            << "approved counting" << QStringList {};
        // A yes counts only as the answer to an open request. With none open it changes nothing,
        // and the countdown after it is ignored as well.
        QTest::newRow("unasked approval approves nothing")
            << true << QStringList { "yes", "countdown" } << QStringList {} << "" << QStringList {};
        // The decline closed the request, so a later yes finds nothing to answer and cannot turn
        // the no around.
        QTest::newRow("approval after a decline approves nothing")
            << true << QStringList { "tap", "no", "yes", "countdown" } << QStringList { "photo request" } << ""
            << QStringList { asked, "Photo request declined" };
        // Consent is exchanged as usual, but neither the tap nor the partner's countdown starts a
        // count here. Only the tap shows the notice.
        QTest::newRow("no capture: consent works, the tap explains")
            << false << QStringList { "request", "approve", "tap", "countdown" }
            << QStringList { "photo response true" } << "approved"
            << QStringList { "Photo capture is not available on desktop yet" };
    }
    void handshake()
    {
        QFETCH(bool, capture);
        QFETCH(QStringList, steps);
        TestEnvironment environment;
        // The clock is never moved in this test, so a countdown that has started is still running
        // when the flags are read.
        VirtualClock clock;
        PhotoRoom room;
        auto photo = room.make(capture);
        // All steps run back to back with no time between them, so the rows test the order of
        // events and not their timing.
        for (const QString& step : steps)
            photoStep(*photo, step);
        QTEST(room.messenger->sent, "sent");
        QTEST(photoFlags(*photo), "flags");
        QTEST(room.notices, "notices");
    }

    // Without a messenger nothing is sent, yet the local state moves on; an unmounted room
    // ignores what the partner sends.
    void withoutMessengerOrRoom()
    {
        TestEnvironment environment;
        VirtualClock clock;
        PhotoRoom room;
        room.hasMessenger = false;
        auto photo = room.make();
        // The request cannot be sent, yet it counts as open from here on.
        photo->onPhotoButtonTap();
        QCOMPARE(photoFlags(*photo), "pending");
        // Changed after the feature was made, which works because the hook reads the field at each
        // call. The yes that follows would otherwise approve, since a request is open.
        room.mounted = false;
        photo->handlePhotoResponse(Json { { "approved", true } });
        photo->handlePhotoRequest("partner-1");
        photo->handlePhotoCountdownReceived();
        QCOMPARE(photoFlags(*photo), "pending");
        QVERIFY(room.messenger->sent.isEmpty());
        // The room is still unmounted here and the call throws all the same, so the answer is read
        // before the mounted check. A string where a boolean belongs is an error and not a
        // decline.
        QVERIFY_THROWS_EXCEPTION(JsonFormatError, photo->handlePhotoResponse(Json { { "approved", "yes" } }));
    }

    // A partner's countdown takes a photo of this side only once photos are approved: before that
    // it is logged and ignored, and nothing is counted, captured or uploaded.
    void receivedCountdownNeedsApproval_data()
    {
        // Only the two rows with a valid approval, given here or by the partner, lead to a photo.
        // The others cover no consent, an unanswered request, a refusal and a yes that nobody
        // asked for.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("photographed");
        QTest::newRow("never asked") << QStringList {} << false;
        QTest::newRow("own request unanswered") << QStringList { "tap" } << false;
        QTest::newRow("partner's request unanswered") << QStringList { "request" } << false;
        QTest::newRow("partner's request denied") << QStringList { "request", "deny" } << false;
        QTest::newRow("own request declined") << QStringList { "tap", "no" } << false;
        QTest::newRow("approved here") << QStringList { "request", "approve" } << true;
        QTest::newRow("approved by the partner") << QStringList { "tap", "yes" } << true;
        QTest::newRow("unasked approval") << QStringList { "yes" } << false;
        QTest::newRow("approval after the own request was declined") << QStringList { "tap", "no", "yes" } << false;
    }
    void receivedCountdownNeedsApproval()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, photographed);
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // The upload address points back at the same server, so the address, the PUT and the save
        // can all be counted in one place.
        f.server.on("POST", "/video/photo/upload-url",
            FakeResponse::json({ { "photo_id", "p-1" }, { "upload_url", f.server.url("/put/1").toStdString() } }));
        f.server.on("PUT", "/put/1", FakeResponse::empty(200));
        f.server.on("POST", "/video/photo/save", FakeResponse::json({ { "success", true } }));
        // Must exist before the steps run, because the ignored countdown is recognised by its log
        // line.
        LogCapture log;
        PhotoRoom room;
        room.giveCallView(QSize(40, 30));
        auto photo = room.make();
        for (const QString& step : steps)
            photoStep(*photo, step);

        photo->handlePhotoCountdownReceived();
        QCOMPARE(photo->isCountingDown(), photographed);
        // Three ticks take the count from 3 to 0, and the capture begins with the last of them. In
        // the rows without consent no count started, so there is no flash either.
        f.clock.advance(3 * PhotoFeature::kTickMs);
        // The flash of the capture.
        QCOMPARE(photo->isCapturing(), photographed);
        f.clock.advance(PhotoFeature::kFlashMs);
        if (photographed) {
            // Three requests make up one upload: the address, the PUT and the save.
            QVERIFY(f.server.waitForRequests(3));
            // The upload ends within this test: its tracked event is not left for the next one.
            QVERIFY(QTest::qWaitFor([&] { return photo->showPhotoSaved(); }));
        }
        QCOMPARE(f.server.requestsTo(QStringLiteral("/video/photo/upload-url")).size(), photographed ? 1 : 0);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/put/1")).size(), photographed ? 1 : 0);
        QCOMPARE(f.server.requestsTo(QStringLiteral("/video/photo/save")).size(), photographed ? 1 : 0);
        // The log line must appear exactly when no photo was taken, so an ignored countdown leaves
        // a trace and an accepted one does not claim to have been ignored.
        QCOMPARE(log.lines().contains(QStringLiteral("📸 Countdown received, but photos were not approved: ignored")),
            !photographed);
    }

    // 3, 2, 1 a second apart, then the flash; no capture boundary means no photo and no pill.
    void countdownAndFlash()
    {
        TestEnvironment environment;
        VirtualClock clock;
        PhotoRoom room;
        auto photo = room.make();
        photo->startPhotoCountdown();
        // The count shows 3 as soon as it starts, before any time has passed.
        QList<int> seen { photo->countdownValue() };
        // Each round stops one millisecond before the tick to see that the number has not changed
        // yet, then adds the last millisecond. A tick that came early would fail the first check,
        // and a late one the final list.
        for (int second = 0; second < 3; ++second) {
            clock.advance(PhotoFeature::kTickMs - 1);
            QCOMPARE(photo->countdownValue(), seen.last());
            clock.advance(1);
            seen << photo->countdownValue();
        }
        QCOMPARE(seen, (QList<int> { 3, 2, 1, 0 }));
        QVERIFY(photo->isCapturing());
        // The count has reached 0, but the feature still counts as counting down until the flash
        // is over; both flags go out together.
        QVERIFY(photo->isCountingDown());
        clock.advance(PhotoFeature::kFlashMs);
        QVERIFY(!photo->isCapturing());
        QVERIFY(!photo->isCountingDown());
        // No call view was given, so there was nothing to capture and no result is shown.
        QVERIFY(!photo->showPhotoSaved());
        // A countdown that ended without a photo must not block the next one, which starts at 3
        // again.
        photo->startPhotoCountdown();
        QCOMPARE(photo->countdownValue(), 3);
    }

    // A closed room stops the countdown; an unmounted one stops at its next tick.
    void countdownStopsWithTheRoom()
    {
        TestEnvironment environment;
        VirtualClock clock;
        PhotoRoom room;
        auto photo = room.make();
        photo->startPhotoCountdown();
        // One tick has passed, so the count stands at 2. It must still read 2 after ten more
        // seconds, which shows that dispose() stopped the timer.
        clock.advance(1000);
        photo->dispose();
        clock.advance(10'000);
        QCOMPARE(photo->countdownValue(), 2);
        QVERIFY(!photo->isCapturing());

        auto second = room.make();
        second->startPhotoCountdown();
        room.mounted = false;
        clock.advance(10'000);
        // The room went away before the first tick, so the count never left 3. Nobody called
        // dispose() here; the tick itself has to notice that the room is gone.
        QCOMPARE(second->countdownValue(), 3);
        QVERIFY(!second->isCapturing());
    }

    void captureIsTwiceTheBoundary()
    {
        PhotoRoom room;
        room.giveCallView(QSize(160, 90));
        // Called directly on the class, with no countdown or consent, to test the picture alone.
        const std::optional<QByteArray> png = PhotoFeature::capturePng(room.callView.get());
        QVERIFY(png);
        QVERIFY(png->startsWith("\x89PNG"));
        const QImage image = QImage::fromData(*png, "PNG");
        // Both sides are doubled: 160 by 90 becomes 320 by 180.
        QCOMPARE(image.size(), QSize(320, 180));
        // The point lies well inside the doubled picture, and its colour shows that the view's
        // content was drawn and not just an empty image of the right size.
        QCOMPARE(image.pixelColor(100, 100), QColor(Qt::darkBlue));
        QVERIFY(!PhotoFeature::capturePng(nullptr));
    }

    void watermarkTime_data()
    {
        // Month, day and hour carry no leading zero, but the minutes do: five past eleven at night
        // on 1 January is "1/1/2025 23:05". The hour runs from 0 to 23, so half past midnight is
        // "0:30".
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        QTest::newRow("late evening") << QDateTime(QDate(2025, 1, 1), QTime(23, 5)) << "1/1/2025 23:05";
        QTest::newRow("after midnight") << QDateTime(QDate(2025, 1, 1), QTime(0, 30)) << "1/1/2025 0:30";
        QTest::newRow("morning") << QDateTime(QDate(2025, 3, 5), QTime(9, 7)) << "3/5/2025 9:07";
        QTest::newRow("two-digit month and day") << QDateTime(QDate(2025, 12, 24), QTime(12, 0)) << "12/24/2025 12:00";
    }
    void watermarkTime()
    {
        QFETCH(QDateTime, when);
        QTEST(PhotoFeature::watermarkTime(when), "text");
    }

    // The stamp keeps the size and writes in the bottom-right corner only; a file that is no PNG
    // gives nothing.
    void watermarkStampsTheCorner()
    {
        // The picture is entirely black, so every lighter pixel found later must come from the
        // stamp.
        QImage black(800, 600, QImage::Format_ARGB32);
        black.fill(Qt::black);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        black.save(&buffer, "PNG");
        // The time is passed in and not read from a clock, which keeps the stamped text the same
        // on every run.
        const std::optional<QByteArray> stamped
            = PhotoFeature::addWatermark(png, QStringLiteral("talvio.app"), QDateTime(QDate(2025, 1, 1), QTime(23, 5)));
        QVERIFY(stamped);
        const QImage image = QImage::fromData(*stamped, "PNG");
        QCOMPARE(image.size(), QSize(800, 600));
        // Counts pixels with a grey value above 40 out of 255, which leaves out very faint ones.
        // QRect's bottom and right are the last row and column inside, hence the <=: the corner
        // area below spans x 500 to 779 and y 480 to 579.
        auto lit = [&image](QRect area) {
            int count = 0;
            for (int y = area.top(); y <= area.bottom(); ++y) {
                for (int x = area.left(); x <= area.right(); ++x)
                    count += qGray(image.pixel(x, y)) > 40 ? 1 : 0;
            }
            return count;
        };
        // Only a lower bound, since the exact number of lit pixels depends on the font and how it
        // is drawn.
        QVERIFY(lit(QRect(500, 480, 280, 100)) > 50);
        QCOMPARE(lit(QRect(0, 0, 500, 480)), 0);
        QVERIFY(!PhotoFeature::addWatermark("not a png", "talvio.app", QDateTime::currentDateTime()));
    }

    // The three requests against the fake backend: the address, the PUT with only its content
    // type, the save; the photo is filed under its room and the event is tracked. A token the
    // backend no longer takes is refreshed, and the address asked for again.
    void uploadsThroughTheBackend_data()
    {
        QTest::addColumn<std::optional<QString>>("roomId");
        QTest::addColumn<std::optional<QString>>("partnerId");
        QTest::addColumn<QString>("room");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<bool>("tokenRefused");
        QTest::newRow("room and partner")
            << std::optional<QString>("room-7") << std::optional<QString>("partner-1") << "room-7"
            << "partner-1" << false;
        // With no ids at all the upload still goes through, filed under "mock-room" and with an
        // empty partner.
        QTest::newRow("neither known") << std::optional<QString>() << std::optional<QString>() << "mock-room"
                                       << "" << false;
        QTest::newRow("token refused") << std::optional<QString>("room-7") << std::optional<QString>("partner-1")
                                       << "room-7"
                                       << "partner-1" << true;
    }
    void uploadsThroughTheBackend()
    {
        QFETCH(std::optional<QString>, roomId);
        QFETCH(std::optional<QString>, partnerId);
        QFETCH(QString, room);
        QFETCH(QString, partner);
        QFETCH(bool, tokenRefused);
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        // Sends the app's requests to the fake backend and not to the fixture's own server, so it
        // has to be set before the upload starts.
        EnvConfig::setApiBaseUrlOverride(backend.baseUrl().toString());
        const QString userId = backend.area<CognitoArea>().addAccount(kPhotoAccount, QStringLiteral("Secret123!"));
        f.auth->signIn(backend.area<CognitoArea>().signInIdToken(kPhotoAccount));
        if (tokenRefused) {
            // The renewed token is issued after the refusal is switched on. The test expects the
            // backend to turn down the first token and take this one.
            backend.area<FaultArea>().refuseTokens();
            f.auth->refreshedIdToken = backend.area<CognitoArea>().signInIdToken(kPhotoAccount);
        }
        PhotoRoom photoRoom;
        photoRoom.roomId = roomId;
        photoRoom.partnerId = partnerId;
        photoRoom.giveCallView(QSize(40, 30));
        auto photo = photoRoom.make();
        const QByteArray png = *PhotoFeature::capturePng(photoRoom.callView.get());

        QVERIFY(TaskTest::waitForTask(photo->uploadAndSavePhoto(png)));

        QList<RecordedRequest> requests = backend.server().requests();
        QStringList methods;
        // Keeps the first three parts of the path only, so whatever follows "/video/photo/uploads"
        // is cut off and the list can be compared as fixed text.
        for (const RecordedRequest& request : requests)
            methods << QString::fromLatin1(request.method) + ' ' + request.path.section('/', 0, 3);
        QStringList expected { "POST /video/photo/upload-url", "PUT /video/photo/uploads", "POST /video/photo/save" };
        if (tokenRefused)
            expected.prepend("POST /video/photo/upload-url");
        QCOMPARE(methods, expected);
        if (tokenRefused) {
            // The second attempt must carry the renewed token; repeating the old one would only be
            // refused again.
            QCOMPARE(requests.at(1).header("Authorization"), "Bearer " + f.auth->refreshedIdToken->toUtf8());
            // Drops the refused attempt from this copy of the list, so that 0, 1 and 2 are the
            // address, the PUT and the save in every row.
            requests.removeFirst();
        }
        QCOMPARE(photoJsonText(requests.at(0).json()),
            photoJsonText({ { "room_id", room.toStdString() }, { "format", "png" } }));
        QVERIFY(requests.at(0).header("Authorization").startsWith("Bearer "));
        QCOMPARE(requests.at(1).header("Content-Type"), QByteArray("image/png"));
        // The user's token is for the API alone and must not be passed on to the upload address.
        QVERIFY(!requests.at(1).hasHeader("Authorization"));
        // The bytes go up exactly as given, so this method neither stamps nor re-encodes the
        // picture.
        QCOMPARE(requests.at(1).body, png);
        const QList<PhotoArea::Photo> saved = backend.area<PhotoArea>().photosIn(room);
        QCOMPARE(saved.size(), 1);
        QCOMPARE(saved.first().userId, userId);
        QCOMPARE(saved.first().partnerUserId, partner);
        QCOMPARE(saved.first().png, png);
        // The save has to name the photo id that came with the upload address, as that is what
        // ties the stored file to the room and the partner.
        QCOMPARE(photoJsonText(requests.at(2).json()),
            photoJsonText({ { "photo_id", saved.first().photoId.toStdString() }, { "room_id", room.toStdString() },
                { "partner_user_id", partner.toStdString() } }));
        const QList<TrackedEvents::Event> events = f.events.take(QStringLiteral("consensual_photo_taken"));
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().properties.value("room_id").toString(), room);
        QCOMPARE(events.first().properties.value("photo_id").toString(), saved.first().photoId);
    }

    // Every way the upload can fail is a failure: nothing tracked, no photo put where it should not
    // go. Plain server; "upload" is the address it answers ("" for none).
    void uploadFailures_data()
    {
        QTest::addColumn<int>("addressStatus");
        QTest::addColumn<QString>("upload");
        QTest::addColumn<int>("putStatus");
        QTest::addColumn<int>("saveStatus");
        QTest::addColumn<int>("puts");
        QTest::newRow("address refused") << 500 << "local" << 200 << 200 << 0;
        QTest::newRow("no upload address") << 200 << "" << 200 << 200 << 0;
        // This address uses plain http on a host other than the local server, and it must be given
        // up before any PUT is made.
        QTest::newRow("plain http elsewhere") << 200 << "http://storage.example.com/put/1" << 200 << 200 << 0;
        QTest::newRow("storage refused") << 200 << "local" << 403 << 200 << 1;
        // The file is already stored when the save fails, and the result is still a failure: only
        // all three steps together count as a saved photo.
        QTest::newRow("save refused") << 200 << "local" << 200 << 500 << 1;
    }
    void uploadFailures()
    {
        QFETCH(int, addressStatus);
        QFETCH(QString, upload);
        QFETCH(int, putStatus);
        QFETCH(int, saveStatus);
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // The server's address is known only once it runs, so the rows carry the word "local" and
        // it is replaced here.
        if (upload == "local")
            upload = f.server.url("/put/1");
        Json answer = { { "photo_id", "p-1" } };
        // For the row without an address the key is left out of the answer altogether.
        if (!upload.isEmpty())
            answer["upload_url"] = upload.toStdString();
        f.server.on("POST", "/video/photo/upload-url", FakeResponse::json(answer, addressStatus));
        f.server.on("PUT", "/put/1", FakeResponse::empty(putStatus));
        f.server.on("POST", "/video/photo/save", FakeResponse::json({ { "success", true } }, saveStatus));
        PhotoRoom room;
        auto photo = room.make();
        // Four bytes are enough, because the upload does not look into the picture; the next test
        // succeeds with the same ones.
        QVERIFY(!TaskTest::waitForTask(photo->uploadAndSavePhoto(QByteArray("\x89PNG", 4))));
        QTEST(static_cast<int>(f.server.requestsTo("/put/1", "PUT").size()), "puts");
        // The event says that a photo was taken and kept, so no failure may leave one behind.
        QVERIFY(f.events.take(QStringLiteral("consensual_photo_taken")).isEmpty());
    }

    // The save goes as the user whose photo went up: with the token the upload began with, or
    // that user's renewal, never with the token of another account signed in meanwhile.
    void theSaveGoesAsTheUserWhosePhotoItIs_data()
    {
        QTest::addColumn<QString>("next");
        QTest::newRow("another account signed in") << "u-2";
        QTest::newRow("the same user renewed") << "u-1";
    }
    void theSaveGoesAsTheUserWhosePhotoItIs()
    {
        QFETCH(QString, next);
        ApiTestFixture f;
        // Both tokens can carry the same user and the same expiry, so the number n makes them
        // differ. Without it a renewed token could not be told from the first one in the last
        // check.
        const auto tokenOf = [&f](const QString& sub, int n) {
            return FakeAuthClient::idTokenWithPayload(
                QStringLiteral(R"({"sub":"%1","exp":%2,"n":%3})")
                    .arg(sub, QString::number(f.clock.nowMs() / 1000 + 3600), QString::number(n))
                    .toUtf8());
        };
        const QString first = tokenOf(QStringLiteral("u-1"), 1);
        f.auth->signIn(first);
        TaskTest::waitForTask(UserSession::instance().saveToken(first));
        f.server.on("POST", "/video/photo/upload-url",
            FakeResponse::json({ { "photo_id", "p-1" }, { "upload_url", f.server.url("/put/1").toStdString() } }));
        // The PUT is held open until finish() is called on this writer. It is null until the
        // request has arrived, and that is what the test waits for.
        QPointer<ResponseWriter> put;
        f.server.on("PUT", "/put/1", FakeResponse::manual([&put](ResponseWriter* writer) { put = writer; }));
        f.server.on("POST", "/video/photo/save", FakeResponse::json({ { "success", true } }));
        PhotoRoom room;
        auto photo = room.make();
        const auto uploading = TaskTest::start(photo->uploadAndSavePhoto(QByteArray("\x89PNG", 4)));
        // At this point the upload has begun with the first token and its save has not been sent,
        // which is the moment when the account changes.
        QVERIFY(QTest::qWaitFor([&] { return !put.isNull(); }));

        const QString now = tokenOf(next, 2);
        // Another account signs in only after the first has signed out, so the session is emptied
        // first. A renewal for the same user simply replaces the token.
        if (next != "u-1")
            TaskTest::waitForTask(UserSession::instance().saveToken(std::nullopt));
        f.auth->signIn(now);
        TaskTest::waitForTask(UserSession::instance().saveToken(now));
        // Answered only after the switch, so the save is certain to be sent with the new token
        // already in the session.
        put->finish();

        QVERIFY(uploading.finish());
        const QList<RecordedRequest> saves = f.server.requestsTo(QStringLiteral("/video/photo/save"));
        QCOMPARE(saves.size(), 1);
        // For u-1 the save carries the renewed token, the one with n 2. For u-2 it must carry the
        // first token, or the photo would be saved in the name of someone else.
        QCOMPARE(saves.first().header("Authorization"), "Bearer " + (next == "u-1" ? now : first).toUtf8());
    }

    // An upload address that never answers gives up after 60 s.
    void uploadGivesUp()
    {
        ApiTestFixture f;
        f.auth->signIn(FakeAuthClient::idTokenExpiringIn(3600));
        // The answer is delayed by 600 s, ten times the limit, so only the time-out can end the
        // upload.
        f.server.on("POST", "/video/photo/upload-url", FakeResponse::json({}).after(600'000));
        PhotoRoom room;
        auto photo = room.make();
        TaskTest::Running<bool> running(photo->uploadAndSavePhoto(QByteArray("\x89PNG", 4)));
        // The clock is moved only after the request has reached the server, so the time runs
        // against a request that is really under way.
        QVERIFY(f.server.waitForRequests(1));
        // One millisecond short of the limit the upload must still be waiting; the next one ends
        // it with false and not with an exception.
        f.clock.advance(PhotoFeature::kUploadTimeoutMs - 1);
        QVERIFY(!running.done());
        f.clock.advance(1);
        QVERIFY(!running.finish());
    }

    // The whole photo on the fake backend: approved, counted down, captured, saved; the pill says
    // "Photo saved!" for 2 s. With the backend down it says "Photo not saved".
    void wholePhoto_data()
    {
        QTest::addColumn<bool>("backendUp");
        QTest::addColumn<QString>("pill");
        QTest::newRow("saved") << true << "Photo saved!";
        QTest::newRow("not saved") << false << "Photo not saved";
    }
    void wholePhoto()
    {
        QFETCH(bool, backendUp);
        ApiTestFixture f;
        FakeBackend backend;
        QVERIFY(backend.listen());
        backend.area<CognitoArea>().addAccount(kPhotoAccount, QStringLiteral("Secret123!"));
        f.auth->signIn(backend.area<CognitoArea>().signInIdToken(kPhotoAccount));
        // The backend runs in both rows and only the address differs. The sign-in above takes its
        // token straight from the backend object, so it works even when the API cannot be reached.
        EnvConfig::setApiBaseUrlOverride(
            backendUp ? backend.baseUrl().toString() : FakeHttpServer::closedBaseUrl().toString());
        PhotoRoom room;
        room.giveCallView(QSize(120, 80));
        auto photo = room.make();
        photo->handlePhotoRequest("partner-1");
        photo->approvePhotoRequest();
        photo->onPhotoButtonTap();
        // A single step covers the three ticks and the flash. The upload that follows uses real
        // connections, so its end is waited for in real time.
        f.clock.advance(3 * PhotoFeature::kTickMs + PhotoFeature::kFlashMs);
        // Despite its name this is also true after a failed upload: it says that the result pill
        // is showing, and the text tells which result it is.
        QVERIFY(QTest::qWaitFor([&] { return photo->showPhotoSaved(); }));
        QTEST(photo->photoResultText(), "pill");
        QCOMPARE(backend.area<PhotoArea>().photosIn("room-7").size(), backendUp ? 1 : 0);
        if (backendUp) {
            const QImage saved = QImage::fromData(backend.area<PhotoArea>().photosIn("room-7").first().png, "PNG");
            // The view is 120 by 80 and the capture doubles it, so the filed photo measures 240 by
            // 160.
            QCOMPARE(saved.size(), QSize(240, 160));
        }
        f.clock.advance(PhotoFeature::kResultShownMs);
        QVERIFY(!photo->showPhotoSaved());
        // The consent outlasts the photo, so another one can be taken without asking again.
        QVERIFY(photo->photosApproved());
    }
};

// As in the other tests with their class in a .cpp file, the .moc include has to follow the class
// it describes.
TALVIO_TEST_MAIN(TestPhotoFeature)
#include "tst_photo_feature.moc"
