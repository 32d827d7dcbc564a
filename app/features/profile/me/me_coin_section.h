#pragma once

#include "app/features/profile/me/me_style.h"

#include <QDateTime>
#include <QWidget>

#include <functional>

class QAbstractButton;
class StyledText;

// The coin figures of the profile page: the wallet's coins and today's free coins side by side,
// and under them when the free coins refill, with "Get More" beside it when onGetMore is given.
class MeCoinSection : public QWidget {
    Q_OBJECT
public:
    explicit MeCoinSection(std::function<void()> onGetMore, QWidget* parent = nullptr);

    // now: the local time the refill line is worked out for.
    void setFigures(double walletCoins, double freeCoins, const QDateTime& now);

    QString walletText() const;
    QString freeText() const;
    QString resetText() const;
    // None without "Get More".
    QAbstractButton* getMoreButton() const { return m_getMore; }

private:
    MeStyle m_style;
    StyledText* m_wallet;
    StyledText* m_free;
    StyledText* m_reset;
    QAbstractButton* m_getMore = nullptr;
};
