#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class CircularProgressIndicator;
class FilledButton;
class StyledText;

// What the payment result page shows: the spinner while loading, then the outcome.
struct PaymentResultState {
    bool isLoading = true;
    bool isSuccess = false;
    QString message;
    // The balance after a coin purchase; the chip shows its whole coins.
    std::optional<double> currentBalance;
};

// The payment result page as drawn from its state: a dark page with one centred column.
class PaymentResultView : public QWidget {
    Q_OBJECT
public:
    explicit PaymentResultView(std::function<void()> onContinue, QWidget* parent = nullptr);

    void setState(const PaymentResultState& state);
    const PaymentResultState& state() const { return m_state; }

    // The texts as shown, for tests.
    QString titleText() const;
    QString messageText() const;
    // Empty while there is no chip.
    QString chipText() const;
    bool isShowingSpinner() const;
    FilledButton* continueButton() const { return m_continue; }

    // "Balance: N coins", N the whole part of balance.
    static QString balanceText(double balance);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    class OutcomeBadge;
    class BalanceChip;

    PaymentResultState m_state;
    QWidget* m_loadingColumn = nullptr;
    CircularProgressIndicator* m_spinner = nullptr;
    QWidget* m_resultColumn = nullptr;
    OutcomeBadge* m_badge = nullptr;
    StyledText* m_title = nullptr;
    StyledText* m_message = nullptr;
    BalanceChip* m_chip = nullptr;
    FilledButton* m_continue = nullptr;
};
