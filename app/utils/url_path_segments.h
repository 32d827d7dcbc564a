#pragma once

#include <QStringList>

class QUrl;

// The segments of url's path as links and routes read them: the leading "/" opens no segment,
// every other "/" starts one, so a trailing "/" ends the list with an empty segment ("/join/"
// gives "join" and ""). Each segment is percent-decoded after the split, so an encoded "/" stays
// inside its segment.
QStringList urlPathSegments(const QUrl& url);
