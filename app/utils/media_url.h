#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Addresses of pictures and recordings that other users put into messages. The app loads one only
// over https, or, in a development build, from plain http on the loopback address (the local fake
// backend); any other address is no address.
namespace MediaUrl {

std::optional<QUrl> usable(const QString& address);

} // namespace MediaUrl
