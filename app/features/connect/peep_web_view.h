#pragma once

#include "app/core/async/completion.h"
#include "app/utils/wire_json.h"

#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

class ClockTimer;
class MeetingPageHost;
class MeetingPageServer;

// The live video of a peep during a match preview: the meeting page served from the loopback
// address into a web view, joined with the peep's credentials, either publishing the user's camera
// (never the microphone) or watching the partner's. One page at a time: a new start leaves the
// running meeting and replaces the web view and its server. A page whose process goes ends the
// peep as a lost connection does (or fails its start), and goes with it.
class PeepWebView : public QObject {
    Q_OBJECT
public:
    // Without "ready" this long after the page loaded, the meeting is joined all the same.
    static constexpr qint64 kReadyFallbackMs = 2000;
    // A meeting that has not started by then counts as failed.
    static constexpr qint64 kCompletionMs = 15'000;
    // The page's time to leave the meeting before the view goes.
    static constexpr qint64 kLeaveSettleMs = 300;

    explicit PeepWebView(QObject* parent = nullptr);
    // A start still waiting fails.
    ~PeepWebView() override;

    // Starts the page for credentials (the backend's "chime_credentials" object); true when the
    // meeting started within kCompletionMs, false when it failed, timed out, could not start or
    // the view went first.
    QCoro::Task<bool> start(Json credentials, bool publishVideo);
    // Leaves a running meeting, then lets the view and its server go. Nothing when none runs.
    QCoro::Task<> disconnect();

    // A peep meeting runs (the page reported its join, and no loss since).
    bool sessionActive() const { return m_sessionActive; }
    // The current page publishes the user's camera (else it shows the partner's).
    bool publishing() const { return m_publishVideo; }
    // The web view, while one exists.
    MeetingPageHost* page() const { return m_page.get(); }

signals:
    // The view to show changed: a new view, a started or ended meeting, a new video tile.
    void changed();

private:
    void onMessage(const QString& message);
    void onPageLoaded();
    void onPageLost();
    void connectPage();
    // Ends the current start's wait with its outcome, once.
    void complete(bool success);
    void forgetPage();

    std::unique_ptr<MeetingPageHost> m_page;
    std::unique_ptr<MeetingPageServer> m_server;
    Json m_credentials;
    // Cut out of the page's console lines.
    QString m_joinToken;
    bool m_publishVideo = false;
    bool m_ready = false;
    bool m_sessionActive = false;
    // The current start's outcome; empty text for success.
    std::optional<Completion> m_outcome;
    ClockTimer* m_completionTimer;
};
