#pragma once

#include "app/platform/share_plugin.h"

// Sharing on a Linux desktop, which has no share sheet: a text goes to the clipboard (and says
// so), files cannot be shared ("unavailable"), so the caller offers to save them instead.
class ClipboardShare final : public SharePlugin {
    Q_OBJECT
public:
    explicit ClipboardShare(QObject* parent = nullptr);
    QCoro::Task<Outcome> shareText(QString text, QString subject) override;
    QCoro::Task<Outcome> shareFiles(QList<File> files, QString text) override;
};
