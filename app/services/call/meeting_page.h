#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The meeting page as the web view gets it: the page asset with the meeting SDK inlined at its
// marker, so the page needs no fetch of its own.
namespace MeetingPage {

inline constexpr char kPageAsset[] = ":/assets/chime_webview.html";
inline constexpr char kSdkAsset[] = ":/assets/amazon-chime-sdk.min.js";
// A stand-in of the SDK for development builds: it joins only the fake backend's meetings.
inline constexpr char kStandInSdkAsset[] = ":/assets/meeting-sdk-stand-in.js";
inline constexpr char kSdkMarker[] = "<!-- Placeholder: CHIME_SDK_INJECT -->";

// Replaces the first marker in page by an inline script holding sdk, whose "</script" are
// written "<\/script" so the script element cannot end early.
QByteArray assemble(const QByteArray& page, const QByteArray& sdk);

// The assembled page of this build, built at the first call and kept; development builds that
// talk to the local fake backend inline the stand-in SDK. An error text when an asset is missing.
struct Loaded {
    std::optional<QByteArray> page;
    QString error;
    // The page holds the stand-in of the SDK.
    bool standIn = false;
};
const Loaded& load();
// The origin the page of this build may reach besides its own (the local fake backend, which
// plays the meeting service for the stand-in), for the page's content policy; empty for the real
// SDK, outside development builds and for a backend that is not on this machine's loopback.
QByteArray serviceConnectSource();

// The page with the SDK asset of the given path.
Loaded loadWith(const QString& sdkAsset);
// Another page asset with this build's SDK inlined at its marker, as load() chooses it.
Loaded loadPage(const QString& pageAsset);
// A page asset with the SDK asset of the given path.
Loaded loadPageWith(const QString& pageAsset, const QString& sdkAsset);
// Makes load() inline the given SDK asset in place of this build's; only before the first load()
// (the web view's tests run the real SDK in a development build).
void useSdkAsset(const QString& sdkAsset);

// A console line of a meeting page as the log may take it: the join token (empty while none is
// known) cut out, should the page ever write it.
QString consoleLine(const QString& text, const QString& joinToken);

} // namespace MeetingPage
