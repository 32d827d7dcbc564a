#pragma once

#include <QWidget>

// The banner over a call whose connection is weak: red with Wi-Fi-off when poor, amber with
// Wi-Fi when only fair.
class NetworkWarningBanner : public QWidget {
    Q_OBJECT
public:
    explicit NetworkWarningBanner(bool isPoor, QWidget* parent = nullptr);

    static QString textFor(bool isPoor);
    QString text() const { return textFor(m_isPoor); }

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_isPoor;
};
