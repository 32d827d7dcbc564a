/*
 * Checks how a photo picked from the library becomes the chat's pending image: scaled to fit 1920
 * by 1920, encoded as JPEG in a file of its own, or refused with a toast. A fake picker hands over
 * a file prepared by the test, and a temporary path provider gives the folder for it. init()
 * builds the rig and both plugins anew for each data row, so no pick carries over to the next.
 */
#include "app/platform/plugin_registry.h"
#include "tests/chat/chat_home_rig.h"
#include "tests/support/fake_image_picker.h"
#include "tests/support/log_capture.h"
#include "tests/support/temporary_path_provider.h"
#include "tests/support/test_registration.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTest>

namespace {

// A photo of size with a soft gradient, as a camera would give one.
QImage chatPhoto(QSize size)
{
    // Red grows with x, green with y, and blue stays at 120. The values stay below 255: at a width
    // of 640 the last column gives 639 * 255 / 640 = 254.
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 255 / size.width(), y * 255 / size.height(), 120));
    }
    return image;
}

} // namespace

class TestChatPhotoPick : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<ChatHomeRig> m_rig;
    // Both plugin pointers are borrowed: the registry owns the objects, and init() sets the
    // pointers again before each run.
    FakeImagePicker* m_picker = nullptr;
    TemporaryPathProvider* m_paths = nullptr;

    // Saves the image in the temporary folder under the given name and returns its full path,
    // ready to be handed to the picker.
    QString write(const QString& name, const QImage& image, const char* format)
    {
        const QString path = QDir(m_paths->root()).filePath(name);
        image.save(path, format, 95);
        return path;
    }

private slots:
    void init()
    {
        m_rig = std::make_unique<ChatHomeRig>(QString(), QString(), ChatHomeRig::With::screen);
        auto picker = std::make_unique<FakeImagePicker>();
        // The plain pointer has to be taken before the move, which leaves the unique_ptr null.
        m_picker = picker.get();
        PluginRegistry::instance().registerPlugin(std::move(picker));
        auto paths = std::make_unique<TemporaryPathProvider>();
        m_paths = paths.get();
        PluginRegistry::instance().registerPlugin(std::move(paths));
    }
    void cleanup() { m_rig.reset(); }

    void aPickedPhotoIsScaledAndEncodedBeforeItIsPending_data()
    {
        QTest::addColumn<QSize>("picked");
        QTest::addColumn<QSize>("pending");
        // The longer side sets the scale: 1920 / 4000 = 0.48, and 3000 * 0.48 = 1440.
        QTest::newRow("wider than 1920") << QSize(4000, 3000) << QSize(1920, 1440);
        // Here the height decides: 1920 / 2400 = 0.8, and 1000 * 0.8 = 800.
        QTest::newRow("taller than 1920") << QSize(1000, 2400) << QSize(800, 1920);
        // A photo that already fits is not enlarged, though it is still encoded again.
        QTest::newRow("within 1920") << QSize(640, 480) << QSize(640, 480);
    }
    void aPickedPhotoIsScaledAndEncodedBeforeItIsPending()
    {
        QFETCH(QSize, picked);
        QFETCH(QSize, pending);
        m_picker->file = write(QStringLiteral("camera.jpg"), chatPhoto(picked), "JPEG");
        LogCapture log;
        TaskTest::waitForTask(m_rig->screen->pickFromLibrary());
        const std::optional<QString> image = m_rig->state->pendingImage();
        QVERIFY(image);
        // The pending image is a new file, not the one picked.
        QVERIFY(*image != *m_picker->file);
        QImageReader reader(*image);
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), pending);
        // Read at the smaller size and encoded at quality 85: the same picture so read and encoded
        // gives the same bytes.
        QCOMPARE(m_picker->options->maxWidth, 1920);
        // Both limits are the same, so portrait and landscape photos are treated alike.
        QCOMPARE(m_picker->options->maxHeight, 1920);
        QCOMPARE(m_picker->options->imageQuality, 85);
        QImageReader original(*m_picker->file);
        // The expected picture must take the same route as the real one, with the size set on the
        // reader. Scaling after a full read could give other pixels, and the bytes would then
        // differ.
        if (original.size() != pending)
            original.setScaledSize(pending);
        const QImage expected = original.read();
        QByteArray encoded;
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        writer.setQuality(85);
        QVERIFY(writer.write(expected));
        QFile sent(*image);
        QVERIFY(sent.open(QIODevice::ReadOnly));
        QCOMPARE(sent.readAll(), encoded);
        // A picked photo also switches the page to text input, so a message can be typed with it.
        QVERIFY(m_rig->state->isTextInputMode());
        QCOMPARE(log.toasts(), QStringList());
    }

    void aPickThatFailsSaysSo_data()
    {
        // The pick column is a keyword that the test turns into the fake picker's settings.
        QTest::addColumn<QString>("pick");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("the panel fails") << "fails" << QStringList { "Failed to pick image" };
        QTest::newRow("no picture") << "text" << QStringList { "Failed to pick image" };
        QTest::newRow("no file") << "missing" << QStringList { "Failed to pick image" };
        // Cancelling is a choice and not a failure, so it must show no toast.
        QTest::newRow("cancelled") << "cancel" << QStringList();
    }
    void aPickThatFailsSaysSo()
    {
        QFETCH(QString, pick);
        QFETCH(QStringList, toasts);
        // Named like a picture but filled with words, so the extension alone cannot make the pick
        // succeed.
        const QString text = QDir(m_paths->root()).filePath(QStringLiteral("notes.jpg"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("these are words, not pixels");
        // Closing writes the buffered words to disk before the pick reads the file.
        file.close();
        // "cancel" matches none of these branches, so the picker stays as init() left it, with no
        // failure and no file set.
        m_picker->fails = pick == QLatin1String("fails");
        if (pick == QLatin1String("text"))
            m_picker->file = text;
        else if (pick == QLatin1String("missing"))
            m_picker->file = QDir(m_paths->root()).filePath(QStringLiteral("gone.jpg"));
        LogCapture log;
        TaskTest::waitForTask(m_rig->screen->pickFromLibrary());
        // In all four rows nothing may be left pending, whether or not a toast was shown.
        QCOMPARE(m_rig->state->pendingImage(), std::nullopt);
        QCOMPARE(log.toasts(), toasts);
    }
};

TALVIO_TEST_MAIN(TestChatPhotoPick)

#include "tst_chat_photo_pick.moc"
