#pragma once

#include "app/models/arcade_extension.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>
#include <optional>

// The countdown of the extension sheet: a ring filled to the share of time left around a timer
// icon, and the time beside it; magenta, red when little time is left.
class ExtensionCountdown : public QWidget {
    Q_OBJECT
public:
    ExtensionCountdown(int ringSize, QWidget* parent = nullptr);

    void setState(double fraction, const QString& text, const QColor& colour);
    double fraction() const { return m_fraction; }
    const QString& text() const { return m_text; }
    const QColor& colour() const { return m_colour; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_ringSize;
    double m_fraction = 1.0;
    QString m_text;
    QColor m_colour;
};

// One extension to choose: its icon, label and badge, then "FREE" or the coin price (amber when
// the balance covers it, grey when not) and a chevron. Tappable whatever the balance.
class ExtensionOptionTile : public QAbstractButton {
    Q_OBJECT
public:
    ExtensionOptionTile(ArcadeExtension extension, QString label, QString badge, std::function<void()> onTap,
        QWidget* parent = nullptr);

    ArcadeExtension extension() const { return m_extension; }
    // Empty price: "FREE".
    void setPrice(bool free, const QString& price, bool affordable);
    bool isFree() const { return m_free; }
    const QString& price() const { return m_price; }
    bool isAffordable() const { return m_affordable; }
    QSize sizeHint() const override;

    static MaterialIcon iconFor(ArcadeExtension extension);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ArcadeExtension m_extension;
    QString m_label;
    QString m_badge;
    bool m_free = false;
    QString m_price;
    bool m_affordable = true;
};

// A rounded pill: an optional icon and a line of text on a fill, optionally outlined. As a
// button it is the cover switch, "Back" and "Subscribe & Save".
class ExtensionPill : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        QColor fill {};
        QColor border {};
        QColor foreground {};
        std::optional<MaterialIcon> icon {};
    };
    ExtensionPill(const QString& text, Look look, std::function<void()> onTap = {}, QWidget* parent = nullptr);

    void setLook(const QString& text, Look look);
    const Look& look() const { return m_look; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Look m_look;
};

// The group's progress after the user's share is paid: the "covered" line, the bar and the
// counts (by party in a party-against-party call).
class ExtensionGroupProgress : public QWidget {
    Q_OBJECT
public:
    struct State {
        bool committed = false;
        bool granted = false;
        bool teamMode = false;
        int covered = 0;
        int required = 0;
        int myCovered = 0;
        int myRequired = 0;
        int otherCovered = 0;
        int otherRequired = 0;
    };
    explicit ExtensionGroupProgress(QWidget* parent = nullptr);

    void setState(const State& state);
    const State& state() const { return m_state; }
    // The bar's filled share, 0 to 1 (empty when fewer than one is required).
    double barFraction() const;
    // "1/4 members ready", or the two party lines.
    QStringList countLines() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    State m_state;
};
