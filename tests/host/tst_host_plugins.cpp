#include "app/platform/platform_exception.h"
#include "app/platform/plugin_registry.h"
#include "app/services/database_network_cache.h"
#include "app/utils/app_module.h"
#include "host/media/qt_short_sound_player.h"
#include "host/media/video_frame_pixels.h"
#include "host/plugins/clipboard_share.h"
#include "host/plugins/desktop_url_launcher.h"
#include "host/plugins/file_dialog_image_picker.h"
#include "host/plugins/image_cache_module.h"
#include "host/plugins/location_module.h"
#include "host/plugins/module_image_cache_database.h"
#include "host/plugins/module_location.h"
#include "tests/support/png_response.h"
#include "tests/support/task_helpers.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/virtual_clock.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QImageReader>
#include <QNetworkCacheMetaData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QtEndian>

// The small layers of the host for what Qt has on Linux (the clipboard, short sounds, SQLite) and
// for what it has not (a share sheet for files).
// Puts PATH and BROWSER back as they were when it goes.
class KeptBrowserEnvironment {
public:
    KeptBrowserEnvironment()
        : m_path(qgetenv("PATH"))
        , m_browser(qgetenv("BROWSER"))
        , m_hadBrowser(qEnvironmentVariableIsSet("BROWSER"))
    {
    }
    ~KeptBrowserEnvironment()
    {
        qputenv("PATH", m_path);
        if (m_hadBrowser)
            qputenv("BROWSER", m_browser);
        else
            qunsetenv("BROWSER");
    }
    KeptBrowserEnvironment(const KeptBrowserEnvironment&) = delete;
    KeptBrowserEnvironment& operator=(const KeptBrowserEnvironment&) = delete;

private:
    QByteArray m_path;
    QByteArray m_browser;
    bool m_hadBrowser;
};

namespace {

// A GIF of a few dozen bytes whose header claims a canvas of size and one frame of frame, of
// which only the first pixel is given.
QByteArray gifClaiming(QSize size, QSize frame)
{
    QByteArray gif("GIF89a");
    const auto append16 = [&gif](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char(value >> 8));
    };
    append16(size.width());
    append16(size.height());
    gif.append("\x80\x00\x00", 3); // a table of two colours follows
    gif.append("\xFF\xFF\xFF\x00\x00\x00", 6);
    gif.append(',');
    append16(0);
    append16(0);
    append16(frame.width());
    append16(frame.height());
    gif.append("\x00\x02\x02\x44\x01\x00;", 7); // one code of colour 0, compressed
    return gif;
}

// A small JPEG whose frame header claims size.
QByteArray jpegClaiming(QSize size)
{
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(0x40, 0x80, 0xC0));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG", 90);
    // The frame header: its marker, length and precision, then the height and the width.
    const qsizetype frame = jpeg.indexOf(QByteArray("\xFF\xC0", 2));
    qToBigEndian(quint16(size.height()), jpeg.data() + frame + 5);
    qToBigEndian(quint16(size.width()), jpeg.data() + frame + 7);
    return jpeg;
}

} // namespace

class TestHostPlugins : public QObject {
    Q_OBJECT

private slots:
    // A web page is opened only with a browser to open it: xdg-open starts, and so says yes,
    // even when it then finds none. Other schemes go to the desktop as they are.
    void theUrlLauncherNeedsABrowserForWebPages_data()
    {
        QTest::addColumn<QString>("browser");
        QTest::addColumn<QString>("browserVariable");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opens");
        QTest::newRow("no browser at all") << QString() << QString() << "https://billing.example/p/1" << false;
        QTest::newRow("no browser, plain http") << QString() << QString() << "http://127.0.0.1:8787/x" << false;
        QTest::newRow("a browser on the path") << "firefox" << QString() << "https://billing.example/p/1" << true;
        QTest::newRow("the BROWSER variable") << QString() << "my-browser"
                                              << "https://billing.example/p/1" << true;
        QTest::newRow("another scheme") << QString() << QString() << "mailto:help@talvio.app" << true;
    }
    void theUrlLauncherNeedsABrowserForWebPages()
    {
        QFETCH(QString, browser);
        QFETCH(QString, browserVariable);
        QFETCH(QString, url);
        QFETCH(bool, opens);
        const KeptBrowserEnvironment kept;
        QTemporaryDir bin;
        if (!browser.isEmpty()) {
            QFile program(bin.filePath(browser));
            QVERIFY(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
            program.close();
            QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // Only the folder made here: no browser, no xdg-mime, nothing of the machine's own.
        qputenv("PATH", QFile::encodeName(bin.path()));
        if (browserVariable.isEmpty())
            qunsetenv("BROWSER");
        else
            qputenv("BROWSER", browserVariable.toUtf8());
        DesktopUrlLauncher launcher;
        QCOMPARE(TaskTest::waitForTask(launcher.canLaunch(QUrl(url))), opens);
        if (!opens)
            QVERIFY(!TaskTest::waitForTask(launcher.launch(QUrl(url))));
    }

    // Asking the desktop for its browser can take seconds: the window goes on meanwhile, and the
    // answer comes when the desktop gives it.
    void theBrowserIsLookedForOffTheUiThread()
    {
        const KeptBrowserEnvironment kept;
        QTemporaryDir bin;
        // The desktop's answer waits for the test's word: the file "answer" appearing.
        QFile program(bin.filePath(QStringLiteral("xdg-mime")));
        QVERIFY(program.open(QIODevice::WriteOnly));
        program.write("#!/bin/sh\nwhile [ ! -e \"${0%/*}/answer\" ]; do /bin/sleep 0.01; done\necho firefox.desktop\n");
        program.close();
        QVERIFY(program.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        // Only the folder made here: no browser of the machine's own.
        qputenv("PATH", QFile::encodeName(bin.path()));
        qunsetenv("BROWSER");

        DesktopUrlLauncher launcher;
        QElapsedTimer called;
        called.start();
        const auto asking = TaskTest::start(launcher.canLaunch(QUrl(QStringLiteral("https://billing.example/p/1"))));
        QVERIFY2(called.elapsed() < 500, qPrintable(QString::number(called.elapsed())));
        QVERIFY(!asking.done());
        // Events keep being handled while the desktop has not answered.
        bool timerRan = false;
        QTimer::singleShot(0, [&] { timerRan = true; });
        QTRY_VERIFY(timerRan);
        QVERIFY(!asking.done());

        QFile answer(bin.filePath(QStringLiteral("answer")));
        QVERIFY(answer.open(QIODevice::WriteOnly));
        answer.close();
        QVERIFY(asking.finish());
    }

    // The file panel hands back a JPEG within the pick's bounds for every picture it can read:
    // a picture too large to decode whole, a large phone photo (read at the smaller size), a
    // drawing. A file that is no picture, and a picture that would take more to decode than any
    // picture may (however small the file), fail with a plain sentence before any pixel is
    // decoded, and none is handed back.
    void thePickerMakesEveryPictureAJpegWithinBounds_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("expected"); // empty: the pick fails
        QTest::addColumn<QString>("failure");
        const QString notAPicture = QStringLiteral("The file chosen is not a picture that can be opened.");
        const QString tooLarge = QStringLiteral("The picture is too large to open.");
        QTest::newRow("9000 x 9000 PNG") << "huge.png" << QSize(1200, 1200) << QString();
        // Decoded whole before it is scaled, at 8 bytes a pixel: within Qt's allocation limit, or
        // more pixels than any picture may have.
        QTest::newRow("4000 x 4000 PNG of 16 bits a sample") << "deep.png" << QSize(1200, 1200) << QString();
        QTest::newRow("6400 x 6400 PNG of 16 bits a sample") << "deeper.png" << QSize() << tooLarge;
        // A few dozen bytes whose header claims 8000 x 8000 pixels, decoded whole: a frame of them, or
        // a canvas around one pixel.
        QTest::newRow("GIF of a huge frame") << "frame.gif" << QSize() << tooLarge;
        QTest::newRow("GIF of a huge canvas") << "canvas.gif" << QSize() << tooLarge;
        // Decoded at an eighth of its size at best: 8188 x 8188.
        QTest::newRow("JPEG claiming 65500 x 65500") << "claim.jpg" << QSize() << tooLarge;
        QTest::newRow("48 megapixel JPEG") << "IMG_0001.jpg" << QSize(1200, 900) << QString();
        QTest::newRow("SVG drawing") << "logo.svg" << QSize(1200, 600) << QString();
        QTest::newRow("random bytes named .png") << "noise.png" << QSize() << notAPicture;
        QTest::newRow("small PNG with transparency") << "dot.png" << QSize(40, 20) << QString();
    }
    void thePickerMakesEveryPictureAJpegWithinBounds()
    {
        QFETCH(QString, name);
        QFETCH(QSize, expected);
        QFETCH(QString, failure);
        auto paths = std::make_unique<TemporaryPathProvider>();
        const QString cache = paths->applicationCacheDirectory();
        PluginRegistry::instance().registerPlugin(std::move(paths));
        const auto forget = qScopeGuard(
            [] { PluginRegistry::instance().unregisterPlugin(QString::fromLatin1(PathProvider::kChannel)); });
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (name == QLatin1String("huge.png")) {
            file.write(solidTrueColourPng(QSize(9000, 9000), qRgb(0x2B, 0x75, 0x54)));
        } else if (name == QLatin1String("deep.png")) {
            file.write(solidTrueColourPng(QSize(4000, 4000), qRgb(0x2B, 0x75, 0x54), 16));
        } else if (name == QLatin1String("deeper.png")) {
            file.write(solidTrueColourPng(QSize(6400, 6400), qRgb(0x2B, 0x75, 0x54), 16));
        } else if (name == QLatin1String("frame.gif")) {
            file.write(gifClaiming(QSize(8000, 8000), QSize(8000, 8000)));
        } else if (name == QLatin1String("canvas.gif")) {
            file.write(gifClaiming(QSize(8000, 8000), QSize(1, 1)));
        } else if (name == QLatin1String("claim.jpg")) {
            file.write(jpegClaiming(QSize(65500, 65500)));
        } else if (name == QLatin1String("IMG_0001.jpg")) {
            QImage photo(8000, 6000, QImage::Format_RGB32);
            photo.fill(QColor(0x40, 0x80, 0xC0));
            QVERIFY(photo.save(&file, "JPEG", 90));
        } else if (name == QLatin1String("logo.svg")) {
            file.write(svgDrawing(QSize(3000, 1500), qRgb(0xB8, 0x20, 0x5B)));
        } else if (name == QLatin1String("noise.png")) {
            QByteArray noise(4096, 0);
            for (int i = 0; i < noise.size(); ++i)
                noise[i] = char((i * 7919 + 13) % 251);
            file.write(noise);
        } else {
            QImage dot(40, 20, QImage::Format_ARGB32);
            dot.fill(Qt::transparent);
            QVERIFY(dot.save(&file, "PNG"));
        }
        file.close();

        FileDialogImagePicker picker;
        auto picking = TaskTest::start(picker.pickImage({ .maxWidth = 1200, .maxHeight = 1200, .imageQuality = 80 }));
        QFileDialog* panel = nullptr;
        QVERIFY(QTest::qWaitFor([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if ((panel = qobject_cast<QFileDialog*>(widget)) && panel->isVisible())
                    return true;
            }
            return false;
        }));
        panel->selectFile(path);
        QMetaObject::invokeMethod(panel, "accept");
        if (expected.isEmpty()) {
            std::optional<QString> message;
            try {
                picking.finish();
            } catch (const PlatformException& e) {
                message = e.message();
            }
            QCOMPARE(message, std::optional<QString>(failure));
            QVERIFY(QDir(cache + QStringLiteral("/user-data/photos")).isEmpty());
            return;
        }
        const std::optional<QString> copy = picking.finish(60'000);
        QVERIFY(copy);
        QCOMPARE(QFileInfo(*copy).absolutePath(), cache + QStringLiteral("/user-data/photos"));
        QImageReader reader(*copy);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), expected);
        QVERIFY(QFile::exists(path));
        if (name == QLatin1String("dot.png")) {
            // What was transparent is white.
            QCOMPARE(reader.read().pixelColor(20, 10).lightness(), 255);
        }
    }

    // Text goes to the clipboard, and says so; files cannot be shared here, and say that.
    void sharingOnThisDesktop()
    {
        ClipboardShare share;
        QCOMPARE(TaskTest::waitForTask(share.shareText(QStringLiteral("Join my party on Talvio! https://x/join/AB"),
                     QStringLiteral("Join my Talvio party"))),
            SharePlugin::Outcome::copiedToClipboard);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Join my party on Talvio! https://x/join/AB"));
        const QList<SharePlugin::File> files { { QStringLiteral("talvio_clip_1.mp4"), QStringLiteral("video/mp4"),
            QByteArray("mp4") } };
        QCOMPARE(TaskTest::failureText(share.shareFiles(files, QStringLiteral("Check out this moment on Talvio!"))),
            QStringLiteral("This desktop has no share sheet for files."));
    }

    // A sound that cannot be had fails, and the effect it would have played goes.
    void anUnreadableSoundFails()
    {
        VirtualClock clock;
        QtShortSoundPlayer player;
        auto playing = player.play(QStringLiteral(":/no/such/sound.wav"));
        QVERIFY(clock.advanceUntil([&] { return playing.isReady(); }, QtShortSoundPlayer::kLoadTimeoutMs + 100));
        QCOMPARE(TaskTest::platformCode(std::move(playing)), QStringLiteral("error"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(player.findChildren<QObject*>().isEmpty());
    }

    // Pictures are kept by address, read back marked as used, and the ones used longest ago go
    // when the cache outgrows its limit; the newest always stays. Only the user can read them. The
    // file is opened on first use.
    void theImageCacheKeepsWithinItsSize()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("cache/images.sqlite"));
        ModuleImageCacheDatabase database(path, 100);
        // Nothing is opened before a picture is first looked for: the start does not wait for it.
        QVERIFY(!QFile::exists(path));
        QCOMPARE(database.size(), 0);
        QVERIFY(AppModule<ImageCacheModule>::shared().isLoaded());
        QVERIFY(QFile::exists(path));
        const QFileDevice::Permissions others
            = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;
        QCOMPARE(QFile::permissions(path) & others, QFileDevice::Permissions());
        const auto picture = [](char fill, int bytes) {
            return ImageCacheDatabase::Record { QByteArray("meta-") + fill, QByteArray(bytes, fill) };
        };
        database.write(QStringLiteral("https://cdn/a.jpg"), picture('a', 40));
        database.write(QStringLiteral("https://cdn/b.jpg"), picture('b', 40));
        QCOMPARE(database.size(), 80);
        // Reading a keeps it the fresher of the two.
        QCOMPARE(database.read(QStringLiteral("https://cdn/a.jpg"))->body, QByteArray(40, 'a'));
        database.write(QStringLiteral("https://cdn/c.jpg"), picture('c', 40));
        QVERIFY(!database.read(QStringLiteral("https://cdn/b.jpg")));
        QVERIFY(database.read(QStringLiteral("https://cdn/a.jpg")));
        QCOMPARE(database.readMetaData(QStringLiteral("https://cdn/c.jpg")), QByteArray("meta-c"));
        database.updateMetaData(QStringLiteral("https://cdn/c.jpg"), QByteArray("meta-c2"));
        QCOMPARE(database.readMetaData(QStringLiteral("https://cdn/c.jpg")), QByteArray("meta-c2"));
        database.write(QStringLiteral("https://cdn/huge.jpg"), picture('h', 500));
        QVERIFY(database.read(QStringLiteral("https://cdn/huge.jpg")));
        QCOMPARE(database.size(), 500);
        QVERIFY(database.remove(QStringLiteral("https://cdn/huge.jpg")));
        QVERIFY(!database.remove(QStringLiteral("https://cdn/huge.jpg")));
        // An address is only ever a bound value, never part of the statement.
        database.write(QStringLiteral("x'); DROP TABLE images; --"), picture('x', 10));
        QVERIFY(database.read(QStringLiteral("x'); DROP TABLE images; --")));
        database.clear();
        QCOMPARE(database.size(), 0);
    }

    // The position and the image cache come from modules loaded on first use; without them the
    // position reads as refused and the cache stays empty, with nothing written.
    void withoutTheirModulesPositionAndPicturesGo()
    {
        auto location = AppModule<LocationModule>::setShared(
            std::make_unique<AppModule<LocationModule>>(QStringList { QStringLiteral("/nonexistent/location.so") }));
        auto images = AppModule<ImageCacheModule>::setShared(
            std::make_unique<AppModule<ImageCacheModule>>(QStringList { QStringLiteral("/nonexistent/images.so") }));
        ModuleLocation position;
        QCOMPARE(TaskTest::waitForTask(position.checkPermission()), LocationPermission::denied);
        QCOMPARE(TaskTest::waitForTask(position.requestPermission()), LocationPermission::denied);
        QCOMPARE(TaskTest::platformCode(position.currentPosition()), QStringLiteral("PERMISSION_DENIED"));

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("images.sqlite"));
        ModuleImageCacheDatabase database(path);
        database.write(QStringLiteral("https://cdn/a.jpg"), { QByteArray("meta"), QByteArray("body") });
        QVERIFY(!database.read(QStringLiteral("https://cdn/a.jpg")));
        QCOMPARE(database.readMetaData(QStringLiteral("https://cdn/a.jpg")), QByteArray());
        QVERIFY(!database.remove(QStringLiteral("https://cdn/a.jpg")));
        QCOMPARE(database.size(), 0);
        QVERIFY(!QFile::exists(path));

        AppModule<LocationModule>::setShared(std::move(location));
        AppModule<ImageCacheModule>::setShared(std::move(images));
        // With its module, the position asks the system's position source (none here: refused).
        ModuleLocation system;
        TaskTest::waitForTask(system.checkPermission());
        QVERIFY(AppModule<LocationModule>::shared().isLoaded());
    }

    // The network cache over the database: what a download prepares is kept with its metadata
    // once inserted, read back by address, and forgotten with it.
    void theNetworkCacheKeepsDownloadsInTheDatabase()
    {
        QTemporaryDir dir;
        ModuleImageCacheDatabase database(dir.filePath(QStringLiteral("images.sqlite")));
        DatabaseNetworkCache cache(&database);
        QNetworkCacheMetaData metaData;
        const QUrl url(QStringLiteral("https://cdn.talvio.app/avatars/maya.jpg#face"));
        metaData.setUrl(url);
        metaData.setSaveToDisk(true);
        metaData.setRawHeaders({ { "Content-Type", "image/jpeg" } });
        QIODevice* device = cache.prepare(metaData);
        QVERIFY(device);
        device->write("jpeg bytes");
        cache.insert(device);
        QCOMPARE(cache.cacheSize(), qint64(10));
        const std::unique_ptr<QIODevice> read(
            cache.data(QUrl(QStringLiteral("https://cdn.talvio.app/avatars/maya.jpg"))));
        QVERIFY(read);
        QCOMPARE(read->readAll(), QByteArray("jpeg bytes"));
        QCOMPARE(cache.metaData(url).rawHeaders(), metaData.rawHeaders());
        // A response not to be stored is not kept.
        QNetworkCacheMetaData secret = metaData;
        secret.setSaveToDisk(false);
        QVERIFY(!cache.prepare(secret));
        QVERIFY(cache.remove(url));
        QVERIFY(!cache.data(url));
    }

    // Decoded frames become RGB on the processor, in each layout decoders give and with the
    // stream's colour range and space; a layout not handled here is left to Qt's own conversion.
    void videoFramesBecomeRgb_data()
    {
        QTest::addColumn<int>("pixelFormat");
        QTest::addColumn<int>("range");
        QTest::addColumn<int>("space");
        QTest::addColumn<QList<int>>("yuv");
        QTest::addColumn<QColor>("expected");
        const auto format = [](QVideoFrameFormat::PixelFormat f) { return int(f); };
        const int video = QVideoFrameFormat::ColorRange_Video;
        const int full = QVideoFrameFormat::ColorRange_Full;
        const int undefined = QVideoFrameFormat::ColorSpace_Undefined;
        const QList<int> red601 { 81, 90, 240 };
        QTest::newRow("planar 4:2:0") << format(QVideoFrameFormat::Format_YUV420P) << video << undefined << red601
                                      << QColor(255, 0, 0);
        QTest::newRow("planar, V first") << format(QVideoFrameFormat::Format_YV12) << video << undefined << red601
                                         << QColor(255, 0, 0);
        QTest::newRow("semi-planar UV") << format(QVideoFrameFormat::Format_NV12) << video << undefined << red601
                                        << QColor(255, 0, 0);
        QTest::newRow("semi-planar VU") << format(QVideoFrameFormat::Format_NV21) << video << undefined << red601
                                        << QColor(255, 0, 0);
        QTest::newRow("mid grey") << format(QVideoFrameFormat::Format_NV12) << video << undefined
                                  << QList<int> { 126, 128, 128 } << QColor(128, 128, 128);
        QTest::newRow("full range") << format(QVideoFrameFormat::Format_YUV420P) << full << undefined
                                    << QList<int> { 76, 85, 255 } << QColor(255, 0, 0);
        QTest::newRow("BT.709") << format(QVideoFrameFormat::Format_NV12) << video
                                << int(QVideoFrameFormat::ColorSpace_BT709) << QList<int> { 63, 102, 240 }
                                << QColor(255, 0, 0);
        QTest::newRow("packed RGB") << format(QVideoFrameFormat::Format_BGRX8888) << video << undefined << QList<int>()
                                    << QColor(0, 255, 0);
        QTest::newRow("not handled") << format(QVideoFrameFormat::Format_UYVY) << video << undefined << QList<int>()
                                     << QColor();
    }

    void videoFramesBecomeRgb()
    {
        QFETCH(int, pixelFormat);
        QFETCH(int, range);
        QFETCH(int, space);
        QFETCH(QList<int>, yuv);
        QFETCH(QColor, expected);
        const auto pixels = QVideoFrameFormat::PixelFormat(pixelFormat);
        QVideoFrameFormat format(QSize(6, 4), pixels);
        format.setColorRange(QVideoFrameFormat::ColorRange(range));
        format.setColorSpace(QVideoFrameFormat::ColorSpace(space));
        QVideoFrame frame(format);
        QVERIFY(frame.map(QVideoFrame::WriteOnly));
        const auto fill = [&](int plane, int rows, QList<uchar> pattern) {
            for (int row = 0; row < rows; ++row) {
                uchar* line = frame.bits(plane) + row * frame.bytesPerLine(plane);
                for (int i = 0; i < frame.bytesPerLine(plane); ++i)
                    line[i] = pattern[i % pattern.size()];
            }
        };
        if (pixels == QVideoFrameFormat::Format_BGRX8888) {
            fill(0, 4, { 0x00, 0xff, 0x00, 0xff }); // B G R X in memory order
        } else if (pixels == QVideoFrameFormat::Format_UYVY) {
            fill(0, 4, { 128 });
        } else {
            fill(0, 4, { uchar(yuv[0]) });
            const uchar u = uchar(yuv[1]);
            const uchar v = uchar(yuv[2]);
            if (pixels == QVideoFrameFormat::Format_YUV420P) {
                fill(1, 2, { u });
                fill(2, 2, { v });
            } else if (pixels == QVideoFrameFormat::Format_YV12) {
                fill(1, 2, { v });
                fill(2, 2, { u });
            } else {
                fill(1, 2, pixels == QVideoFrameFormat::Format_NV12 ? QList<uchar> { u, v } : QList<uchar> { v, u });
            }
        }
        frame.unmap();
        QImage picture(frame.size(), QImage::Format_RGB32);
        picture.fill(Qt::black);
        QCOMPARE(VideoFramePixels::paint(frame, picture), expected.isValid());
        if (!expected.isValid())
            return;
        for (const QPoint at : { QPoint(0, 0), QPoint(5, 3), QPoint(3, 1) }) {
            const QColor got = picture.pixelColor(at);
            QVERIFY2(qAbs(got.red() - expected.red()) <= 2 && qAbs(got.green() - expected.green()) <= 2
                    && qAbs(got.blue() - expected.blue()) <= 2,
                qPrintable(got.name()));
        }
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestHostPlugins)
#include "tst_host_plugins.moc"
