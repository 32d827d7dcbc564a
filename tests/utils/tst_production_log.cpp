#include "app/utils/production_log.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_registration.h"

#include <QDebug>
#include <QScopeGuard>
#include <QTest>

// A production build's log keeps what goes wrong and drops the running account of what happens.
class TestProductionLog : public QObject {
    Q_OBJECT

private slots:
    void debugLinesAreDropped()
    {
        LogCapture log;
        ProductionLog::install();
        const auto remove = qScopeGuard([] { ProductionLog::remove(); });
        qDebug() << "[UserService] GET /users/u-1";
        qInfo() << "info passes";
        qWarning() << "warning passes";
        QCOMPARE(log.lines(), QStringList({ "info passes", "warning passes" }));

        // Taken out again, the handler it stood before gets every line.
        ProductionLog::remove();
        qDebug() << "debug passes again";
        QCOMPARE(log.lines().last(), QStringLiteral("debug passes again"));
    }
};

TALVIO_TEST_GUILESS_MAIN(TestProductionLog)

#include "tst_production_log.moc"
