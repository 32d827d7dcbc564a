#pragma once

#include <QWidget>

#include <functional>

class FilledButton;
class QAbstractButton;
struct CreditsRedeemOption;

// "Confirm Redemption": the product, its cost and the balance, an "Insufficient credits" box
// when the balance does not cover the cost, "Cancel" and "Redeem" (enabled only when covered).
class CreditsRedeemDialog : public QWidget {
    Q_OBJECT
public:
    CreditsRedeemDialog(const CreditsRedeemOption& option, double balance, std::function<void()> onCancel,
        std::function<void()> onRedeem, QWidget* parent = nullptr);

    bool showsInsufficientCredits() const { return m_insufficient != nullptr; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    FilledButton* redeemButton() const { return m_redeem; }
    QStringList lines() const { return m_lines; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_insufficient = nullptr;
    QAbstractButton* m_cancel = nullptr;
    FilledButton* m_redeem = nullptr;
    QStringList m_lines;
};
