#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

// A product that credits buy.
struct CreditsRedeemOption {
    QString productCode;
    QString title;
    QString subtitle;
    MaterialIcon icon;
    int cost;

    // "premium_7d" (100), "premium_30d" (350), "voice_7d" (200), in that order.
    static const QList<CreditsRedeemOption>& all();
    // The cost of a product code; 0 for one not in the table.
    static int costOf(const QString& productCode);
};

// What the wallet's balance reply says.
struct CreditsWalletBalance {
    double balance = 0;
    double earned = 0;
    double spent = 0;

    // Whether the balance pays for cost.
    bool covers(int cost) const { return balance >= cost; }
    // A whole number of credits as a whole number, anything else as the number it is.
    static QString amountText(double amount);
};

// One option row: icon, title, subtitle, the cost and a chevron, in the accent colour when the
// balance covers it and in grey when not.
class CreditsOptionRow : public QAbstractButton {
    Q_OBJECT
public:
    CreditsOptionRow(CreditsRedeemOption option, bool covered, std::function<void()> onTap, QWidget* parent = nullptr);

    const CreditsRedeemOption& option() const { return m_option; }
    bool isCovered() const { return m_covered; }
    QColor tint() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CreditsRedeemOption m_option;
    bool m_covered;
};

// The wallet's scrolling body in one of its three states: loading, failed with "Retry", or the
// balance, how to earn credits and the options.
class CreditsWalletView : public QWidget {
    Q_OBJECT
public:
    CreditsWalletView(std::function<void()> onRetry, std::function<void(const CreditsRedeemOption&)> onOption,
        QWidget* parent = nullptr);

    void showLoading();
    // The text after "Error: ".
    void showError(const QString& error);
    void showWallet(const CreditsWalletBalance& wallet);

    bool isShowingSpinner() const;
    QString errorText() const;
    QString balanceText() const { return m_balanceText; }
    QString totalsText() const { return m_totalsText; }
    QAbstractButton* retryButton() const { return m_retry; }
    QList<CreditsOptionRow*> optionRows() const { return m_rows; }

    // "Total earned: 12 • Spent: 3".
    static QString totalsFor(const CreditsWalletBalance& wallet);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void clear();

    std::function<void()> m_onRetry;
    std::function<void(const CreditsRedeemOption&)> m_onOption;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_spinner = nullptr;
    QAbstractButton* m_retry = nullptr;
    QString m_error;
    QString m_balanceText;
    QString m_totalsText;
    QList<CreditsOptionRow*> m_rows;
};
