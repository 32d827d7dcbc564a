#include "app/utils/production_log.h"

#include "app/config/env_config.h"

#include <QtGlobal>

namespace {

QtMessageHandler g_next = nullptr;

void productionMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg)
        return;
    g_next(type, context, message);
}

} // namespace

void ProductionLog::installForBuild()
{
    if (!EnvConfig::isDevelopment())
        install();
}

void ProductionLog::install()
{
    if (g_next)
        return;
    g_next = qInstallMessageHandler(productionMessage);
}

void ProductionLog::remove()
{
    if (!g_next)
        return;
    qInstallMessageHandler(g_next);
    g_next = nullptr;
}
