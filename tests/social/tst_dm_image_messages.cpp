/*
 * Drives pictures through a direct-message conversation, from a fake picker, a fake camera or a
 * plain path, through the composer to the fake backend and back as a bubble in the chat. What left
 * the app is read from the backend's recorded requests: a POST for an upload address, a PUT of the
 * bytes, then the message that names the picture. The tests prepare the picker's file, the
 * backend's answer or the flag before the step that reads it, then wait for the message or for the
 * end of the upload. The last two tests turn to the bubble alone, for its colours and for the
 * full-screen viewer it opens.
 */
#include "app/config/feature_flags.h"
#include "app/features/social/dm_attachment_sheet.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_icon_button.h"
#include "app/features/social/dm_media_composer.h"
#include "app/features/social/dm_media_rows.h"
#include "app/features/social/dm_message_model.h"
#include "app/features/social/media/dm_image_message_bubble.h"
#include "app/features/social/media/dm_image_viewer.h"
#include "app/platform/plugin_registry.h"
#include "app/services/api/dm_service.h"
#include "app/widgets/macos_camera_capture_dialog.h"
#include "packages/design_system/foundation/filled_button.h"
#include "packages/design_system/tokens/app_colors.h"
#include "tests/social/media_conversation.h"
#include "tests/support/api_test_fixture.h"
#include "tests/support/fake_camera.h"
#include "tests/support/fake_image_picker.h"
#include "tests/support/png_response.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"
#include "tools/fake-backend/dm_area.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

namespace {

// Maya's conversation with a file panel and a camera.
class ImageMessages : public MediaConversation {
public:
    ImageMessages()
    {
        // The registry takes the plugin over, so the raw pointer has to be read before the move;
        // afterwards pickerPlugin is null. The camera below goes the same way.
        auto pickerPlugin = std::make_unique<FakeImagePicker>();
        picker = pickerPlugin.get();
        PluginRegistry::instance().registerPlugin(std::move(pickerPlugin));
        auto cameraPlugin = std::make_unique<FakeCamera>();
        camera = cameraPlugin.get();
        PluginRegistry::instance().registerPlugin(std::move(cameraPlugin));
    }

    // A picture of size written as name in the temporary directory (bytes as given when set).
    QString picture(const QString& name, QSize size, const QByteArray& bytes = {})
    {
        const QString path = QDir(paths->root()).filePath(name);
        // With bytes given, size is ignored and callers pass {} for it; without them size must be
        // a real one, since an empty image cannot be saved.
        if (!bytes.isEmpty()) {
            QFile file(path);
            file.open(QIODevice::WriteOnly);
            file.write(bytes);
        } else {
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor(0x30, 0x90, 0xC0));
            // The format follows the suffix in either case: "Wide.PNG" becomes a true PNG,
            // "tall.jpg" and "big.jpeg" become JPEGs. A picture's bytes thus agree with its name
            // unless a test passes its own.
            image.save(path, QFileInfo(name).suffix().toUpper() == QLatin1String("PNG") ? "PNG" : "JPEG");
        }
        return path;
    }
    // Waits for the composer to have no upload running. It holds at once if none has begun, which
    // is enough after sendImage(), because that marks the upload as running before it returns.
    bool settled()
    {
        return WidgetTest::waitFor([this] { return !composer().isUploadingImage(); });
    }
    QList<DMMessage> pictures()
    {
        return messagesWhere([](const DMMessage& m) { return m.isImageMessage(); });
    }
    template <class T> T* popup()
    {
        // Searches the navigator's whole object tree and takes the last match, so with several of
        // a kind the later child wins. Null while there is none, which lets callers poll it inside
        // waitFor().
        const QList<T*> found = root.navigator.findChildren<T*>();
        return found.isEmpty() ? nullptr : found.constLast();
    }

    // Borrowed from the registry, never deleted here. Tests set the picker's file beforehand and
    // read the options it was asked with afterwards.
    FakeImagePicker* picker = nullptr;
    FakeCamera* camera = nullptr;
};

} // namespace

class TestDmImageMessages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test and each data row, also when a failed check has returned
    // early, so the override from picturesThatAreNotSent() cannot reach the next one.
    void cleanup() { FeatureFlags::removeOverride(QStringLiteral("dm_mock_data")); }

    // A file chosen from the sheet: the picker's JPEG within 1200 x 1200 at quality 80, the upload,
    // the exact content with the picture's size, the button waiting meanwhile, and the picture in
    // the list at its size.
    void aPictureIsChosenUploadedAndSent_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("contentType");
        QTest::addColumn<QSize>("sentSize");
        QTest::addColumn<QSize>("bubble");
        // 1200 x 300 already fits, so the size stays and the format alone changes. In a bubble 240
        // wide the height would be 240 x 300 / 1200 = 60; the expected 80 is the least height.
        QTest::newRow("wide PNG in capitals")
            << "Wide.PNG" << QSize(1200, 300) << "image/jpeg" << QSize(1200, 300) << QSize(240, 80);
        // The longer side comes down to 1200 and the other by the same half, 1200 to 600. The
        // bubble keeps the ratio: 240 x 600 / 1200 = 120.
        QTest::newRow("large PNG is made a smaller JPEG")
            << "big.png" << QSize(2400, 1200) << "image/jpeg" << QSize(1200, 600) << QSize(240, 120);
        // Here the other limit shows: 240 x 1200 / 300 would be 960, and the bubble stops at 360.
        QTest::newRow("tall photo") << "tall.jpg" << QSize(300, 1200) << "image/jpeg" << QSize(300, 1200)
                                    << QSize(240, 360);
        // Larger than 1200 on a side: a smaller copy goes.
        QTest::newRow("large photo is made smaller")
            << "big.jpeg" << QSize(2400, 600) << "image/jpeg" << QSize(1200, 300) << QSize(240, 80);
    }
    void aPictureIsChosenUploadedAndSent()
    {
        QFETCH(QString, name);
        QFETCH(QSize, size);
        QFETCH(QString, contentType);
        QFETCH(QSize, sentSize);
        QFETCH(QSize, bubble);
        ImageMessages c;
        c.picker->file = c.picture(name, size);
        c.open(c.maya.channelArn);
        c.screen->attachmentButton()->click();
        DmAttachmentSheet* sheet = nullptr;
        // The sheet is opened through the navigator and need not be there when click() returns, so
        // it is polled for; the pointer is kept for the tap on the gallery option.
        QVERIFY(WidgetTest::waitFor([&] { return (sheet = c.popup<DmAttachmentSheet>()) != nullptr; }));
        QTest::mouseClick(sheet, Qt::LeftButton, {}, sheet->optionRect(DmAttachmentSheet::Choice::gallery).center());
        QVERIFY(WidgetTest::waitFor([&] { return c.pictures().size() == 1; }));
        // The message can be listed before the composer is done, and the attachment button is
        // hidden until then, so its visibility is checked after this wait.
        QVERIFY(c.settled());
        QVERIFY(c.screen->attachmentButton()->isVisibleTo(c.screen));
        QVERIFY(c.picker->options);
        QCOMPARE(c.picker->options->maxWidth, 1200);
        QCOMPARE(c.picker->options->maxHeight, 1200);
        QCOMPARE(c.picker->options->imageQuality, 80);

        const QList<RecordedRequest> asked = c.requests("POST", QStringLiteral("dm/image/upload-url"));
        QCOMPARE(asked.size(), 1);
        // Compared as text, so the order of the keys and the absence of spaces count too.
        QCOMPARE(QString::fromUtf8(asked.first().body),
            QStringLiteral(R"({"channel_id":"%1","content_type":"%2"})").arg(c.maya.channelId, contentType));
        const QList<RecordedRequest> puts = c.requests("PUT", QStringLiteral("/uploads/"));
        QCOMPARE(puts.size(), 1);
        QCOMPARE(puts.first().header("Content-Type"), contentType.toUtf8());
        // The upload goes to an address of its own and must not carry the session's Authorization
        // header along.
        QCOMPARE(puts.first().header("Authorization"), QByteArray());
        // The size is taken by decoding the bytes the server received, so the message's own width
        // and height are checked against something independent.
        QImage uploaded;
        QVERIFY(uploaded.loadFromData(puts.first().body));
        QCOMPARE(uploaded.size(), sentSize);

        // The address in the message is the one the bytes were put to, on the same fake server.
        const QString publicUrl = c.backend.baseUrl().toString() + puts.first().path;
        // size_bytes is the length of the uploaded body, after scaling and encoding, not that of
        // the file chosen.
        QCOMPARE(c.pictures().first().content,
            QStringLiteral(R"(__IMAGE__{"image_url":"%1","width":%2,"height":%3,"size_bytes":%4})")
                .arg(publicUrl)
                .arg(sentSize.width())
                .arg(sentSize.height())
                .arg(puts.first().body.size()));
        const auto tracked = c.f.events.take(QStringLiteral("dm_image_sent"));
        QCOMPARE(tracked.size(), 1);
        QCOMPARE(tracked.first().properties.value(QStringLiteral("contact_name")).toString(), QStringLiteral("Maya"));
        QCOMPARE(tracked.first().properties.value(QStringLiteral("width")).toInt(), sentSize.width());
        QVERIFY(c.snackTexts().isEmpty());

        DmImageMessageBubble* shown = nullptr;
        // The bubble is looked up again on each poll: until its row is built the cast gives null,
        // and after that the picture still has to be fetched back from the server.
        QVERIFY(WidgetTest::waitFor([&] {
            shown = qobject_cast<DmImageMessageBubble*>(c.screen->mediaRows()->bubble(c.pictures().first().messageId));
            return shown && shown->state() == DmImageMessageBubble::State::loaded;
        }));
        // The widget has the box worked out for the list, while the picture it holds keeps the
        // full size that was sent.
        QCOMPARE(shown->size(), bubble);
        QCOMPARE(shown->picture().size(), sentSize);
    }

    // What the picker hands a conversation: every picture it can read as a JPEG within 1200 x
    // 1200, one too large to decode whole and a drawing included; a file that is no picture is the
    // picker's error, "Failed to pick image" for 4 s, and nothing is uploaded or sent.
    void whatThePickerHandsAConversation_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("sent"); // empty: nothing is
        // At 4 bytes a pixel this takes 9000 x 9000 x 4 = 324,000,000 bytes, above what
        // QImageReader allocates by default in Qt 6, so it has to be read at a reduced size.
        QTest::newRow("9000 x 9000 PNG") << "huge.png" << solidTrueColourPng(QSize(9000, 9000), qRgb(0x30, 0x90, 0xC0))
                                         << QSize(1200, 1200);
        // Already within the limits, so the drawing is rendered at its own size and not enlarged
        // to 1200.
        QTest::newRow("SVG drawing") << "drawing.svg" << svgDrawing(QSize(300, 150), qRgb(0x2B, 0x75, 0x54))
                                     << QSize(300, 150);
        // The name promises a PNG and the content decides. QSize() is empty, which the test reads
        // as no upload and no message.
        QTest::newRow("random bytes named .png")
            << "photo.png" << QByteArray("\x13\x37 not a picture at all") << QSize();
    }
    void whatThePickerHandsAConversation()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, sent);
        ImageMessages c;
        c.picker->file = c.picture(name, {}, bytes);
        c.open(c.maya.channelArn);
        // Calls the composer directly, without the sheet. The limit given here leaves the 9000 x
        // 9000 row time to be read, scaled and encoded.
        TaskTest::waitForTask(c.composer().pickImage(), 60'000);
        QVERIFY(c.settled());
        const QList<RecordedRequest> puts = c.requests("PUT", QStringLiteral("/uploads/"));
        QCOMPARE(puts.size(), sent.isEmpty() ? 0 : 1);
        QCOMPARE(c.pictures().size(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            QCOMPARE(puts.first().header("Content-Type"), QByteArray("image/jpeg"));
            QCOMPARE(QImage::fromData(puts.first().body, "JPEG").size(), sent);
            // The comma after the height ends the number: with 150 expected, a height of 1500
            // would not match.
            QVERIFY(c.pictures().first().content.contains(
                QStringLiteral(R"("width":%1,"height":%2,)").arg(sent.width()).arg(sent.height())));
            QVERIFY(c.snackTexts().isEmpty());
        } else {
            // The picker's error ends the matter before an upload address is even asked for.
            QVERIFY(c.requests("POST", QStringLiteral("dm/image/upload-url")).isEmpty());
            QCOMPARE(c.snackTexts(), QStringList { QStringLiteral("Failed to pick image") });
        }
    }

    // A picture whose bytes do not decode goes with 0 x 0, as a JPEG, and stands square.
    void anUndecodablePictureGoesWithoutASize()
    {
        ImageMessages c;
        c.open(c.maya.channelArn);
        // The literal is in two parts because a hex escape takes all the hex digits that follow:
        // "\x18f" would swallow the f. The length is given because the zero bytes would otherwise
        // end the string; 4 + 8 = 12, the size_bytes expected below.
        const QString heic = c.picture(QStringLiteral("IMG_0001.heic"), {},
            QByteArray("\0\0\0\x18"
                       "ftypheic",
                12));
        // Handed over by path, past the picker, which would turn away a file it cannot read.
        c.composer().sendImage(heic);
        QVERIFY(WidgetTest::waitFor([&] { return c.pictures().size() == 1; }));
        QVERIFY(c.settled());
        QCOMPARE(
            c.requests("PUT", QStringLiteral("/uploads/")).first().header("Content-Type"), QByteArray("image/jpeg"));
        QVERIFY(c.pictures().first().content.endsWith(QStringLiteral(R"("width":0,"height":0,"size_bytes":12})")));
        DmImageMessageBubble* shown = nullptr;
        QVERIFY(WidgetTest::waitFor([&] {
            shown = qobject_cast<DmImageMessageBubble*>(c.screen->mediaRows()->bubble(c.pictures().first().messageId));
            return shown && shown->state() == DmImageMessageBubble::State::failed;
        }));
        // Without a width and height there is no ratio to work from, so the height is the full
        // width of 240.
        QCOMPARE(shown->size(), QSize(240, 240));
    }

    // The camera's photo goes as it is taken.
    void aPhotoFromTheCamera()
    {
        ImageMessages c;
        c.open(c.maya.channelArn);
        c.screen->attachmentButton()->click();
        DmAttachmentSheet* sheet = nullptr;
        QVERIFY(WidgetTest::waitFor([&] { return (sheet = c.popup<DmAttachmentSheet>()) != nullptr; }));
        // Chooses through the sheet's own method, while the gallery test taps the option's
        // rectangle.
        sheet->choose(DmAttachmentSheet::Choice::camera);
        MacOSCameraCaptureDialog* dialog = nullptr;
        // The dialog exists before its camera has started, so the capture button is pressed once
        // the state is ready.
        QVERIFY(WidgetTest::waitFor([&] {
            dialog = c.popup<MacOSCameraCaptureDialog>();
            return dialog && dialog->state() == MacOSCameraCaptureDialog::State::ready;
        }));
        dialog->captureButton()->click();
        QVERIFY(WidgetTest::waitFor([&] { return c.pictures().size() == 1; }));
        QCOMPARE(
            c.requests("PUT", QStringLiteral("/uploads/")).first().header("Content-Type"), QByteArray("image/jpeg"));
        // The fake camera's photo is 64 x 48, and it arrives without being scaled.
        QVERIFY(c.pictures().first().content.contains(QStringLiteral(R"("width":64,"height":48,)")));
    }

    // The rows refuse the three requests in the order they are made. The event is recorded once
    // the upload is through, whatever becomes of the message after it, so a refused send still
    // counts 1 and the two earlier refusals count 0.
    void aPictureThatDoesNotGetThrough_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("tracked");
        QTest::newRow("upload address refused") << QByteArray("POST") << "/dm/image/upload-url" << 0;
        QTest::newRow("upload refused") << QByteArray("PUT") << "/uploads/{uploadId}" << 0;
        QTest::newRow("send refused") << QByteArray("POST") << "/dm/channel/{channelId}/message" << 1;
    }
    void aPictureThatDoesNotGetThrough()
    {
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(int, tracked);
        ImageMessages c;
        // Set before sendImage() so that this answer meets the request. The braces in the path
        // match whatever id the backend has handed out.
        c.backend.server().on(method, path, FakeResponse::reply(500, R"({"error":"storage is down"})"));
        c.open(c.maya.channelArn);
        c.composer().sendImage(c.picture(QStringLiteral("a.png"), QSize(40, 30)));
        QVERIFY(c.settled());
        // Holds for the refused send too: a picture that was uploaded but not sent does not stay
        // in the list.
        QCOMPARE(c.pictures().size(), 0);
        QCOMPARE(c.snackTexts(), QStringList { QStringLiteral("Failed to send image") });
        QCOMPARE(c.f.events.take(QStringLiteral("dm_image_sent")).size(), tracked);
        QVERIFY(c.screen->attachmentButton()->isVisibleTo(c.screen));
    }

    // One picture at a time, and none for a conversation that is not live.
    void picturesThatAreNotSent()
    {
        ImageMessages c;
        c.open(c.maya.channelArn);
        c.composer().sendImage(c.picture(QStringLiteral("a.png"), QSize(40, 30)));
        // No event loop runs between this call and the second sendImage(), so the second one
        // surely meets a running upload.
        QVERIFY(c.composer().isUploadingImage());
        QVERIFY(!c.screen->attachmentButton()->isVisibleTo(c.screen));
        c.composer().sendImage(c.picture(QStringLiteral("b.png"), QSize(40, 30)));
        QVERIFY(c.settled());
        // After the first upload has ended there is still one request, so the second picture was
        // dropped, not queued.
        QCOMPARE(c.requests("POST", QStringLiteral("dm/image/upload-url")).size(), 1);

        // The first pass opens a conversation without a channel; the second has a channel but
        // shows mock data, and the flag is set before open() so that the conversation starts with
        // it.
        for (const bool mock : { false, true }) {
            ImageMessages d;
            if (mock)
                FeatureFlags::setOverride(QStringLiteral("dm_mock_data"), true);
            d.open(mock ? std::optional<QString>(d.maya.channelArn) : std::nullopt);
            d.picker->file = d.picture(QStringLiteral("a.png"), QSize(40, 30));
            // The picker has a good file in both passes, so it is the conversation that stops the
            // picture, and without a message to the user.
            TaskTest::waitForTask(d.composer().pickImage());
            QVERIFY(d.requests("POST", QStringLiteral("dm/image")).isEmpty());
            QVERIFY(d.requests("PUT", QStringLiteral("/uploads/")).isEmpty());
            QVERIFY(d.snackTexts().isEmpty());
            FeatureFlags::removeOverride(QStringLiteral("dm_mock_data"));
        }
    }

    // The other person's picture is framed in light grey, and while it loads or when it cannot
    // be loaded its box is light grey too, at night as by day.
    void theOtherPersonsPictureIsLightGrey_data()
    {
        QTest::addColumn<QTime>("at");
        QTest::addColumn<bool>("failed");
        QTest::newRow("loading at night") << QTime(22, 0) << false;
        QTest::newRow("unavailable at night") << QTime(22, 0) << true;
        QTest::newRow("loading by day") << QTime(12, 0) << false;
    }
    void theOtherPersonsPictureIsLightGrey()
    {
        QFETCH(QTime, at);
        QFETCH(bool, failed);
        ApiTestFixture f;
        // The clock is set before the bubble is built, so it finds night or day from the start.
        f.clock.setNow(QDateTime(QDate(2026, 1, 15), at));
        DmImageMessageBubble bubble(QString(), 400, 300, false);
        // A null image puts the bubble in its unavailable state; otherwise it stays as it is while
        // loading.
        if (failed)
            bubble.setPicture(QImage());
        const QImage shot = bubble.grab().toImage();
        const QColor grey = argb(AppColors::paleGrey);
        // The frame along the top, and the box by its left edge, clear of the spinner and the icon.
        for (const QPoint point : { QPoint(bubble.width() / 2, 0), QPoint(8, bubble.height() / 2) }) {
            const QColor shown = shot.pixelColor(point);
            // A small tolerance allows for rounding in the drawing. The message names the colour
            // and the point, since the loop would not tell which of the two failed.
            QVERIFY2(WidgetTest::sameColour(shown, grey, 2),
                qPrintable(QStringLiteral("%1 at %2,%3").arg(shown.name()).arg(point.x()).arg(point.y())));
        }
    }

    // The viewer: fitted whole, zoomed by the wheel, panned by a drag, closed by a tap.
    void theFullScreenViewer()
    {
        ImageMessages c;
        // Makes a 400 x 200 PNG for each request; the buffer writes straight into bytes, which is
        // then the body of the answer.
        c.backend.server().on("GET", "/pictures/{name}", [&](const RecordedRequest&) {
            QImage image(QSize(400, 200), QImage::Format_RGB32);
            image.fill(Qt::darkCyan);
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return FakeResponse::text(bytes, 200, "image/png");
        });
        const QString address = c.backend.baseUrl().toString() + QStringLiteral("/pictures/p.png");
        // The home widget is the parent and deletes the bubble, so the test holds a plain pointer.
        auto* bubble = new DmImageMessageBubble(address, 400, 200, false, c.root.home);
        bubble->show();
        QVERIFY(WidgetTest::waitFor([&] { return bubble->state() == DmImageMessageBubble::State::loaded; }));
        QCOMPARE(bubble->size(), QSize(240, 120));
        QTest::mouseClick(bubble, Qt::LeftButton, {}, bubble->rect().center());
        DmImageViewer* viewer = nullptr;
        QVERIFY(WidgetTest::waitFor([&] { return (viewer = c.popup<DmImageViewer>()) != nullptr; }));
        // The viewer can be found before it is laid out. The measurements below need its final
        // width, so the test waits for that as well.
        QVERIFY(WidgetTest::waitFor([&] { return viewer->width() > 300; }));
        QVERIFY(!viewer->isLoading());
        // A 2:1 picture in a viewer more than half as high as it is wide is limited by the width,
        // so fitting it whole fills the width exactly.
        QCOMPARE(viewer->pictureRect().width(), double(viewer->width()));

        // An angle of 240 is two notches of 120 each, turned forward with the pointer at the
        // centre, and zooms in.
        QWheelEvent wheel(viewer->rect().center(), viewer->mapToGlobal(viewer->rect().center()), {}, { 0, 240 },
            Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewer, &wheel);
        QVERIFY(viewer->scale() > 1.4);
        const QPointF before = viewer->offset();
        // A drag of 60 to the right at a constant height. The zoom came first, because a fitted
        // picture as wide as the viewer has nothing to pan to.
        QTest::mousePress(viewer, Qt::LeftButton, {}, QPoint(100, 200));
        QTest::mouseMove(viewer, QPoint(160, 200));
        QTest::mouseRelease(viewer, Qt::LeftButton, {}, QPoint(160, 200));
        QVERIFY(viewer->offset().x() > before.x());
        QVERIFY(c.popup<DmImageViewer>()); // a drag is no tap

        // Closing may delete the viewer, which would leave a plain pointer dangling. QPointer
        // turns null instead, and a viewer that is merely hidden passes as well.
        QPointer<DmImageViewer> open(viewer);
        QTest::mouseClick(viewer, Qt::LeftButton, {}, QPoint(120, 300));
        QVERIFY(WidgetTest::waitFor([&] { return !open || !open->isVisible(); }));
    }
};

// The .moc include after this line is needed because the Q_OBJECT class is declared in a .cpp,
// where the meta-object code has to be compiled along with it.
TALVIO_TEST_MAIN(TestDmImageMessages)
#include "tst_dm_image_messages.moc"
