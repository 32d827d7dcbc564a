#pragma once

#include "app/models/dm_channel.h"
#include "app/utils/iso_date_time.h"

#include <QList>
#include <QString>
#include <QStringList>

// The demo conversations that test accounts see in the inbox, so the screen can be shown without
// a backend's data.
namespace DmDemoChannels {

// The test accounts: the lower-cased e-mail addresses listed, separated by commas, in the
// environment variable TALVIO_TEST_ACCOUNTS. Read at run time and only in development builds;
// empty otherwise.
QStringList testAccountEmails();
bool isTestAccount(const std::optional<QString>& email);

// The five demo channels, their times counted back from now.
QList<DMChannel> channels(const IsoDateTime& now);
// Appends each demo channel whose id held lacks, so merging twice adds nothing.
void merge(QList<DMChannel>& held, const IsoDateTime& now);

} // namespace DmDemoChannels
