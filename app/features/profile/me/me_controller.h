#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// The logic of the profile page: what it shows (cached values first, then the name, the coins,
// the connections and the friend counts from the backend, one after another), the figures' texts,
// the page's analytics events and the sign-out. Shows nothing itself; says changed() on every
// step the page shows.
class MeController : public QObject {
    Q_OBJECT
public:
    // The most free coins a day holds.
    static constexpr int kMaxFreeCoins = 10;

    // Figures to show without loading anything (the gallery's).
    struct Preview {
        QString userName = {};
        QString profileImageUrl = {};
        QString profileImageFile = {};
        bool isPremium = false;
        double walletCoins = 0;
        double freeCoins = 0;
        int pendingRequestCount = 0;
        int connectionCount = 0;
        int friendCount = 0;
    };

    explicit MeController(QObject* parent = nullptr);

    void showPreview(const Preview& preview);

    const QString& userName() const { return m_userName; }
    // Empty without a photo.
    const QString& profileImageUrl() const { return m_profileImageUrl; }
    // The file a "local://" photo address stands for; empty for any other address.
    const QString& profileImageFile() const { return m_profileImageFile; }
    bool isPremium() const { return m_isPremium; }
    bool isLoading() const { return m_isLoading; }
    double totalCoins() const { return m_totalCoins; }
    double walletCoins() const { return m_walletCoins; }
    double freeCoins() const { return m_freeCoins; }
    // The counters: 0 until a count comes (none without a signed-in user); a count that fails to
    // come, or is out of range, leaves the one shown.
    int pendingRequestCount() const { return m_pendingRequestCount; }
    int connectionCount() const { return m_connectionCount; }
    int friendCount() const { return m_friendCount; }

    // Fills the figures, step by step; each step's failure is logged and the next still runs. A
    // later load supersedes one still running: only the one started last writes.
    QCoro::Task<> loadUserData();
    // Loads that ran through every step.
    int loadsFinished() const { return m_loadsFinished; }
    // The count the friend-requests page came back with.
    void setPendingRequestCount(int count);
    // A new balance from the get-coins sheet; the tiles follow the wallet, which is reloaded.
    void setTotalCoins(double coins);

    // Tracks the sign-out, signs out of the authentication client (its failure changes nothing)
    // and wipes the session, so the previous user's keys and coins are gone. Never raises.
    QCoro::Task<> handleSignOut();

    // Events of the page's controls.
    static void trackOpened();
    static void trackMenu(const QString& item);
    static void trackEdit();
    static void trackPill(const QString& pill, int count);
    static void trackGetCoins();

    // The free coins as shown: truncated and held to 0..10.
    static int freeCoinsShown(double freeCoins);
    // The wallet: whole numbers plain, else up to two decimals without trailing zeros.
    static QString walletText(double walletCoins);
    // The line under the coin tiles for shownFreeCoins at now (local time).
    static QString freeCoinsResetText(int shownFreeCoins, const QDateTime& now);
    // The friend-requests row's subtitle and badge ("" without one).
    static QString pendingSubtitle(int count);
    static QString pendingBadge(int count);
    static QString friendsLabel(int count);

signals:
    void changed();

private:
    void setPhoto(const QString& address);
    void takeWallet();

    QString m_userName;
    QString m_profileImageUrl;
    QString m_profileImageFile;
    bool m_isPremium = false;
    bool m_isLoading = true;
    double m_totalCoins = 0;
    double m_walletCoins = 0;
    double m_freeCoins = 0;
    int m_pendingRequestCount = 0;
    int m_connectionCount = 0;
    int m_friendCount = 0;
    quint64 m_loadRun = 0;
    int m_loadsFinished = 0;
};
