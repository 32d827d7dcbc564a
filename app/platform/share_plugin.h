#pragma once

#include "app/platform/platform_plugin.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

// The system's share sheet: hands a text, or files with a text, to another application of the
// user's choice.
class SharePlugin : public PlatformPlugin {
    Q_OBJECT
public:
    static constexpr auto kChannel = "talvio/share";
    using PlatformPlugin::PlatformPlugin;

    struct File {
        QString name;
        QString mimeType;
        QByteArray data;
    };
    // What became of a share: handed to the sheet, or, where the desktop has no sheet for text,
    // put on the clipboard for the user to paste.
    enum class Outcome { shared, copiedToClipboard };

    // Both raise PlatformException ("unavailable") where the desktop cannot share that kind.
    virtual QCoro::Task<Outcome> shareText(QString text, QString subject) = 0;
    virtual QCoro::Task<Outcome> shareFiles(QList<File> files, QString text) = 0;
};
