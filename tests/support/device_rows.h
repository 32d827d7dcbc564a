#pragma once

#include <QTest>

// The devices a machine may lack, as rows of a test table with the columns "camera" and
// "microphone" (true: the machine has it). withBoth adds the row of a machine that has both.
inline void addDeviceRows(bool withBoth = true)
{
    QTest::addColumn<bool>("camera");
    QTest::addColumn<bool>("microphone");
    if (withBoth)
        QTest::newRow("both") << true << true;
    QTest::newRow("no camera") << false << true;
    QTest::newRow("no microphone") << true << false;
    QTest::newRow("neither") << false << false;
}
