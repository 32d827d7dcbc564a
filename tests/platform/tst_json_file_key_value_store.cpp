/*
 * Tests the key-value store that keeps preferences in a JSON file, and the access rights of the
 * app's folders. The store tests work on real files below one temporary folder and imitate a new
 * run of the program by opening another store on the same path. init deletes the store and its
 * set-aside copy before each test and each data row, but leaves the folder between them in place.
 */
#include "host/plugins/json_file_key_value_store.h"
#include "host/plugins/standard_path_provider.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Lets PrefValue be the type of a test data column.
Q_DECLARE_METATYPE(PrefValue)

class TestJsonFileKeyValueStore : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    // The prefs folder is not made here; where a test does not make it either, the store has to
    // create it when it writes.
    QString path() const { return m_dir.filePath("prefs/preferences.json"); }

private slots:
    void init()
    {
        QFile::remove(path());
        QFile::remove(path() + ".corrupt");
    }

    // A value read back by a new process has the kind it was written with.
    void valuesKeepTheirKindAcrossRuns()
    {
        QFETCH(PrefValue, value);
        {
            // The inner block destroys the first store before the second one opens, so the value
            // read back has to come from the file.
            JsonFileKeyValueStore store(path());
            QVERIFY(store.setValue("key", value));
        }
        JsonFileKeyValueStore reopened(path());
        const std::optional<PrefValue> read = reopened.value("key");
        QVERIFY(read.has_value());
        // Comparing the index makes a change of kind fail on its own, such as 3.0 coming back as
        // the integer 3.
        QCOMPARE(read->index(), value.index());
        QVERIFY(*read == value);
    }
    void valuesKeepTheirKindAcrossRuns_data()
    {
        QTest::addColumn<PrefValue>("value");
        QTest::newRow("bool") << PrefValue(true);
        QTest::newRow("int") << PrefValue(qint64(3));
        // JSON easily blurs the kinds in these rows: this number does not fit in 32 bits, the 3.0
        // below looks like an integer once written as 3, and the text "3" looks like a number.
        QTest::newRow("large int") << PrefValue(qint64(1'767'225'600'123));
        QTest::newRow("whole double") << PrefValue(3.0);
        QTest::newRow("double") << PrefValue(0.1);
        QTest::newRow("numeric text") << PrefValue(QString("3"));
        QTest::newRow("empty text") << PrefValue(QString());
        QTest::newRow("one-item list") << PrefValue(QStringList {"only"});
        QTest::newRow("empty list") << PrefValue(QStringList {});
    }

    void removeAndClearAreDurable()
    {
        {
            JsonFileKeyValueStore store(path());
            store.setValue("a", PrefValue(qint64(1)));
            store.setValue("b", PrefValue(qint64(2)));
            store.remove("a");
        }
        {
            // This second run must see b alone, which shows that remove reached the file; the
            // store opened after the block shows the same for clear.
            JsonFileKeyValueStore store(path());
            QCOMPARE(store.keys(), QStringList {"b"});
            store.clear();
        }
        QVERIFY(JsonFileKeyValueStore(path()).keys().isEmpty());
        // Written atomically: nothing but the store itself is left in its folder.
        QCOMPARE(QDir(m_dir.filePath("prefs")).entryList(QDir::Files), QStringList {"preferences.json"});
    }

    // An unreadable file starts the store empty, but is kept aside before the next write, so
    // what it held is not lost.
    void unreadableFileStartsEmpty()
    {
        // QFile does not create missing folders, so prefs must exist before the broken file is
        // written.
        QDir().mkpath(m_dir.filePath("prefs"));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The JSON ends in the middle of a string, so it cannot be parsed.
        file.write("{\"user_id\":\"u-1\",\"cut off");
        file.close();
        JsonFileKeyValueStore store(path());
        QVERIFY(store.keys().isEmpty());
        QVERIFY(store.setValue("k", PrefValue(QString("v"))));
        QVERIFY(JsonFileKeyValueStore(path()).value("k").has_value());
        QFile kept(path() + ".corrupt");
        QVERIFY(kept.open(QIODevice::ReadOnly));
        // The copy must match byte for byte, including the part that could not be parsed.
        QCOMPARE(kept.readAll(), QByteArray("{\"user_id\":\"u-1\",\"cut off"));
    }

    // The store holds the user's session data: only its owner may read it, also after it replaced
    // a file that others could read, and its folder is closed to others.
    void storeIsPrivateToItsOwner_data()
    {
        QTest::addColumn<bool>("existingFileWasOpen");
        QTest::newRow("new file") << false;
        QTest::newRow("replaces a readable file") << true;
    }
    void storeIsPrivateToItsOwner()
    {
        QFETCH(bool, existingFileWasOpen);
        if (existingFileWasOpen) {
            QDir().mkpath(m_dir.filePath("prefs"));
            // Qt permissions use one hex digit each for owner, user, group and other. 0x7755 lets
            // everyone list and enter the folder, and 0x6644 below lets everyone read the file.
            QFile::setPermissions(m_dir.filePath("prefs"), QFile::Permissions(0x7755));
            QFile file(path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("{}");
            file.close();
            QVERIFY(file.setPermissions(QFile::Permissions(0x6644)));
        }
        JsonFileKeyValueStore store(path());
        QVERIFY(store.setValue("user_id", PrefValue(QString("u1"))));
        // Compared for equality, so a right that is missing fails the test just as one too many
        // does.
        QCOMPARE(QFile::permissions(path()), ownerOnlyFile());
        QCOMPARE(QFile::permissions(m_dir.filePath("prefs")), ownerOnlyFolder());
        QVERIFY(JsonFileKeyValueStore(path()).value("user_id").has_value());
    }

    // The app's own folders, recordings waiting in the temporary one among them, are closed to others.
    void appFoldersArePrivate()
    {
        // Test mode points the data, config and cache locations of QStandardPaths at test folders
        // instead of the user's own. It applies to the whole process, hence the reset at the end.
        QStandardPaths::setTestModeEnabled(true);
        const StandardPathProvider paths;
        for (const QString& folder : { paths.temporaryDirectory(), paths.applicationCacheDirectory(),
                 paths.applicationSupportDirectory(), paths.applicationDocumentsDirectory() }) {
            // Even the temporary folder must lie outside the system's shared one; the failure
            // message names the folder at fault.
            QVERIFY2(!folder.startsWith(QDir::tempPath()), qPrintable(folder));
            QCOMPARE(QFile::permissions(folder), ownerOnlyFolder());
        }
        QStandardPaths::setTestModeEnabled(false);
    }

private:
    // Qt reports the rights of the owner and of the current user as separate flags. The test runs
    // as the owner of these files, so an exact comparison needs both sets.
    static QFile::Permissions ownerOnlyFile()
    {
        return QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    }
    static QFile::Permissions ownerOnlyFolder()
    {
        // A folder needs the execute right as well, or its owner could not enter it.
        return ownerOnlyFile() | QFile::ExeOwner | QFile::ExeUser;
    }
};

#include "tests/support/test_registration.h"
TALVIO_TEST_GUILESS_MAIN(TestJsonFileKeyValueStore)
#include "tst_json_file_key_value_store.moc"
