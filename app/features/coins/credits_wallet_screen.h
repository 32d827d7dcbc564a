#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

class CreditsWalletView;
class DrawerScaffold;
struct CreditsRedeemOption;

// The credits wallet: the balance with the totals earned and spent, how credits are earned, and
// three products bought with credits. It reads the balance from the backend on every load (not
// through the app's coin wallet), confirms each redemption in a dialog and loads again after
// one. A page closed while a request runs shows nothing more.
class CreditsWalletScreen : public QWidget {
    Q_OBJECT
public:
    explicit CreditsWalletScreen(QWidget* parent = nullptr);
    ~CreditsWalletScreen() override;

    CreditsWalletView* view() const { return m_view; }
    DrawerScaffold* scaffold() const { return m_scaffold; }
    // The balance of the last finished load (0 before one).
    double balance() const { return m_balance; }

private:
    // Starts a new load; an older one still running is ignored when it ends.
    QCoro::Task<> load();
    void showRedeemDialog(const CreditsRedeemOption& option);
    QCoro::Task<> performRedemption(CreditsRedeemOption option, double balanceBefore);

    DrawerScaffold* m_scaffold = nullptr;
    CreditsWalletView* m_view = nullptr;
    double m_balance = 0;
    quint64 m_loadGeneration = 0;
};
