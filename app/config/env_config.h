#pragma once

#include <QString>

// The settings compiled into the build.
class EnvConfig {
public:
    // The environment's name in log texts: "alpha".
    static QString environment();
    // The build's kind: "development" (Debug builds, the local fake backend) or "production"
    // (Release).
    static QString buildEnvironment();
    static bool isDevelopment();
    // The backend's base address, without a trailing slash. A development build takes the local
    // fake backend's address from the environment variable kDevelopmentBackendVariable when it
    // names a loopback http or an https address (a test's own backend), else the compiled-in one.
    static QString apiBaseUrl();
    static constexpr auto kDevelopmentBackendVariable = "TALVIO_DEV_API_BASE_URL";
    // Points apiBaseUrl at another address (a test's local server); an empty text restores the
    // compiled-in one. Only tests call it.
    static void setApiBaseUrlOverride(const QString& url);
    static QString cognitoRegion();
    // The text-to-speech service's API key: read at run time from the environment variable
    // TALVIO_ELEVENLABS_API_KEY, never compiled in; empty when unset. Printed only as set or not set.
    static QString elevenLabsKey();
    // The text-to-speech service's base address, without a trailing slash: the environment variable
    // TALVIO_ELEVENLABS_BASE_URL when it names an https address or a loopback http one (the key
    // travels with every request), else the local fake backend in development builds and the
    // service's own address in production builds.
    static QString elevenLabsBaseUrl();
    // The service's public web site (legal pages), without a trailing slash, and the address of
    // its support team.
    static QString websiteUrl();
    static QString supportEmail();
    // The two hosts whose links the app opens: its web application's host and the bare web
    // domain, both lower-case.
    static QString webAppHost();
    static QString webDomain();
    // The web app's scheme and host, without a trailing slash, that checkout returns are built on:
    // the app's own link scheme in development builds, the web app itself in production builds.
    static QString webAppBaseUrl();
    // The payment provider's price id of a coin pack ("coins_4", "coins_20", "coins_50") or a
    // plan ("basic", "pro"); empty for anything else and for an id this build lacks.
    static QString stripePriceId(const QString& item);
    // Account configuration left empty in this build; printed only as set or not set.
    static QString mixpanelToken();
    // The attribution account's app token and the event token of its week-retention event: account
    // configuration, left empty in this build.
    static QString adjustAppToken();
    static QString adjustWeekRetentionToken();

    static constexpr bool enableHeartsFeature = false;
    static constexpr bool enableDmFeature = false;
    static constexpr bool enableVoiceModeFeature = true;
    static constexpr bool enableMoodCheckInFeature = true;
    static constexpr bool enableVerificationFeature = false;

    // The developer login's session: empty outside development builds. The token is the value the
    // request core treats as a session that never expires.
    static QString developmentMockToken();
    static QString developerUserId();
    static QString developerEmail();

    // Prints the configuration, one line per call; the build's kind is not among them.
    static void debugPrintConfig();
};
