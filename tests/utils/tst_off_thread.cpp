#include "app/utils/off_thread.h"
#include "tests/support/task_helpers.h"
#include "tests/support/test_registration.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>

// Blocking work leaves the UI thread: the reels export (up to 100 MB) is written this way.
class TestOffThread : public QObject {
    Q_OBJECT

private slots:
    // The work runs on a thread of the pool while the event loop turns; the task resumes on the
    // UI thread with its result.
    void workRunsOffTheUiThread()
    {
        QThread* const ui = QThread::currentThread();
        std::atomic<QThread*> workedOn = nullptr;
        std::atomic<bool> release = false;
        auto running = TaskTest::start(OffThread::run([&] {
            workedOn = QThread::currentThread();
            while (!release)
                QThread::yieldCurrentThread();
            return true;
        }));
        // The UI thread is free while the work waits.
        QTRY_VERIFY(workedOn.load() != nullptr);
        QVERIFY(workedOn.load() != ui);
        QVERIFY(!running.done());
        release = true;
        QTRY_VERIFY(running.done());
        QVERIFY(running.result());
    }

    void writesAFileWhole()
    {
        QTemporaryDir folder;
        const QByteArray bytes(3 * 1024 * 1024, 'v');
        const QString path = folder.filePath(QStringLiteral("clip.mp4"));
        QVERIFY(TaskTest::waitForTask(OffThread::writeFile(path, bytes)));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), bytes);
        QVERIFY(!TaskTest::waitForTask(OffThread::writeFile(folder.filePath(QStringLiteral("no/such/dir/x")), bytes)));
    }
};

TALVIO_TEST_GUILESS_MAIN(TestOffThread)
#include "tst_off_thread.moc"
