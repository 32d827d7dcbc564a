#pragma once

#include "app/platform/share_plugin.h"

#include <QString>

#include <QCoro/QCoroTask>

// Sharing through the platform's share sheet, with what a desktop without one falls back to.
namespace AppShare {

// Offers text (with a subject) to the share sheet. Where the platform puts it on the clipboard
// instead, or no plugin answers, the text ends on the clipboard; the outcome says which.
QCoro::Task<SharePlugin::Outcome> text(QString text, QString subject);
// Offers files with a text to the share sheet; false, with nothing shared, where the platform
// cannot share files (the caller offers to save them instead).
QCoro::Task<bool> files(QList<SharePlugin::File> files, QString text);
// What to tell the user after sharing an invitation: the clipboard line, or nothing when the
// sheet took it.
QString invitationNotice(SharePlugin::Outcome outcome);

} // namespace AppShare
