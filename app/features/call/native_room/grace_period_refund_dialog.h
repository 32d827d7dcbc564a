#pragma once

#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>

// Coins refunded because the partner left soon after a paid extension: what happened, how much
// came back, and the way on (a new match, or home). It follows the app's time-of-day palette.
class GracePeriodRefundDialog : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString partnerName;
        qint64 elapsedSeconds = 0;
        bool accepted = false;
        double amount = 0;
    };

    GracePeriodRefundDialog(Content content, std::function<void()> onFindNewMatch, std::function<void()> onGoHome,
        QWidget* parent = nullptr);

    // "Coins Refunded!" when the wallet took the refund, else "Refund Credited".
    static QString title(bool accepted);
    // The two lines under the title.
    static QString explanation(const Content& content);
    static QString refundLine(double amount);

    // Shows the dialog over context's navigator; a tap outside does not close it. Each button
    // closes it first. Completes when it has closed.
    static QCoro::Task<> show(
        QWidget* context, Content content, std::function<void()> onFindNewMatch, std::function<void()> onGoHome);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_dark;
};
