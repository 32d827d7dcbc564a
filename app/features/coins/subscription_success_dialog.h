#pragma once

#include <QWidget>

// "Welcome to Pro!": a green check, the welcome and "Your subscription is now active." on a dark
// card, shown after a confirmed checkout.
class SubscriptionSuccessDialog : public QWidget {
    Q_OBJECT
public:
    explicit SubscriptionSuccessDialog(const QString& tierName, QWidget* parent = nullptr);

    QString titleText() const { return m_title; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
};
