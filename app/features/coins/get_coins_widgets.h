#pragma once

#include "app/services/coins/coins_product.h"
#include "packages/design_system/foundation/material_icons.h"
#include "packages/design_system/foundation/text_style.h"

#include <QAbstractButton>

#include <functional>

class AnimationController;
class CircularProgressIndicator;

// The get-coins sheet's small painted pieces.
namespace GetCoinsWidgets {

// The drag handle at the top of each view.
QWidget* handle(QWidget* parent);
// An icon in a tinted circle.
QWidget* iconCircle(MaterialIcon icon, const QColor& colour, QWidget* parent);
// A single line of text in style, centred when asked.
QWidget* label(const QString& text, const TextStyle& style, bool centred, QWidget* parent);

} // namespace GetCoinsWidgets

// A clickable line of text: the underlined "Promo code?" and "Back to packs".
class CoinsTextLink : public QAbstractButton {
    Q_OBJECT
public:
    CoinsTextLink(const QString& text, const TextStyle& style, bool underlined, std::function<void()> onTap,
        QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TextStyle m_style;
};

// The rounded chip with a coin and the sheet's balance.
class CoinsBalanceChip : public QWidget {
    Q_OBJECT
public:
    explicit CoinsBalanceChip(QWidget* parent = nullptr);
    void setText(const QString& text);
    const QString& text() const { return m_text; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

// One coin pack: its coin count in a tile, its name and coins (with the saving), and its price
// (a spinner while it is being bought). The "Best Value" pack is highlighted. While another pack
// is being bought it fades to half opacity and takes no taps.
class CoinsPackCard : public QAbstractButton {
    Q_OBJECT
public:
    CoinsPackCard(CoinsProduct product, std::function<void()> onTap, QWidget* parent = nullptr);

    const CoinsProduct& product() const { return m_product; }
    bool isHighlighted() const;
    // This pack's checkout is being created: the spinner replaces the price.
    void setBuying(bool buying);
    bool isBuying() const { return m_buying; }
    // Another pack's checkout is being created.
    void setInert(bool inert);
    bool isInert() const { return m_inert; }
    double opacity() const;

    // "$0.99".
    static QString priceText(double price);
    // "20 coins", with " • Save 25%" when the pack saves.
    static QString detailText(const CoinsProduct& product);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRectF priceRect() const;

    CoinsProduct m_product;
    bool m_buying = false;
    bool m_inert = false;
    CircularProgressIndicator* m_spinner = nullptr;
    AnimationController* m_dim = nullptr;
};

// "Power user? Subscribe": a star, the offer and a chevron.
class SubscribeBanner : public QAbstractButton {
    Q_OBJECT
public:
    explicit SubscribeBanner(std::function<void()> onTap, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};
