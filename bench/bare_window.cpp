// The yardstick of scripts/bench-startup.sh: a bare Qt window holding one label, started and
// measured the same way as the program.
#include "host/startup_probe.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    StartupProbe::install(application);
    QLabel label(QStringLiteral("Hello"));
    label.resize(480, 860);
    label.show();
    return application.exec();
}
