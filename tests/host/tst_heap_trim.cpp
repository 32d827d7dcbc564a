#include "app/platform/heap_trim.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

// A file mapped read-only like a library's code, its pages read in.
class MappedFile {
public:
    explicit MappedFile(const QString& path)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return;
        file.write(QByteArray(kSize, 'x'));
        file.flush();
        ::fsync(file.handle()); // clean pages: only those can be given back
        file.close();
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        void* at = ::mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at == MAP_FAILED)
            return;
        m_at = static_cast<const char*>(at);
        volatile char sum = 0;
        for (qsizetype i = 0; i < kSize; i += 4096)
            sum = char(sum + m_at[i]);
    }
    ~MappedFile()
    {
        if (m_at)
            ::munmap(const_cast<char*>(m_at), kSize);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    bool isMapped() const { return m_at != nullptr; }

    // Reads every page: the contents are the file's, given back or not.
    bool readsBack() const
    {
        for (qsizetype i = 0; i < kSize; i += 4096) {
            if (m_at[i] != 'x')
                return false;
        }
        return true;
    }

    // Resident kB of this mapping, from the process's smaps.
    qint64 residentKb() const
    {
        QFile smaps(QStringLiteral("/proc/self/smaps"));
        if (!smaps.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray start = QByteArray::number(quintptr(m_at), 16) + '-';
        bool inMapping = false;
        for (const QByteArray& line : smaps.readAll().split('\n')) {
            // A mapping's first line starts with its range; its fields' names end with ':'.
            if (!line.left(line.indexOf(' ')).endsWith(':'))
                inMapping = line.startsWith(start);
            else if (inMapping && line.startsWith("Rss:"))
                return line.simplified().split(' ').value(1).toLongLong();
        }
        return -1;
    }

    static constexpr qsizetype kSize = 2 * 1024 * 1024;

private:
    const char* m_at = nullptr;
};

class TestHeapTrim : public QObject {
    Q_OBJECT

private slots:
    // Libraries loaded after start-up (media back-ends, the web engine) give their pages back
    // once nothing uses them; the program's own files and those in use keep theirs.
    void filesMappedSinceStartupGiveTheirPagesBack_data()
    {
        QTest::addColumn<bool>("mappedBeforeStartup");
        QTest::addColumn<bool>("inUse");
        QTest::addColumn<bool>("givenBack");
        QTest::newRow("loaded later, unused") << false << false << true;
        QTest::newRow("loaded later, a player plays") << false << true << false;
        QTest::newRow("mapped at start-up") << true << false << false;
    }

    void filesMappedSinceStartupGiveTheirPagesBack()
    {
        QFETCH(bool, mappedBeforeStartup);
        QFETCH(bool, inUse);
        QFETCH(bool, givenBack);
        // Beside the tests, not in /tmp: a memory file system's pages cannot be given back.
        QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/heap-trim-XXXXXX"));
        QVERIFY(dir.isValid());

        std::unique_ptr<MappedFile> file;
        if (mappedBeforeStartup)
            file = std::make_unique<MappedFile>(dir.filePath(QStringLiteral("early.so")));
        HeapTrim::rememberStartupFiles();
        if (!file)
            file = std::make_unique<MappedFile>(dir.filePath(QStringLiteral("late.so")));
        QVERIFY(file->isMapped());
        QCOMPARE(file->residentKb(), MappedFile::kSize / 1024);

        std::optional<HeapTrim::InUse> player;
        if (inUse)
            player.emplace();
        HeapTrim::now();
        if (givenBack) {
            QCOMPARE(file->residentKb(), 0);
            QVERIFY(HeapTrim::lastReleasedMappings() >= 1);
        } else {
            QCOMPARE(file->residentKb(), MappedFile::kSize / 1024);
        }
        // Used again, the pages come back from the file.
        QVERIFY(file->readsBack());
        QCOMPARE(file->residentKb(), MappedFile::kSize / 1024);
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_MAIN(TestHeapTrim)
#include "tst_heap_trim.moc"
