#pragma once

#include "app/features/intake/intake_page_kit.h"

#include <QList>
#include <QPointer>

#include <optional>

class ClockTimer;
class RadioTile;
class TextEditingController;

// A question answered by one option from a short list: a tap marks the option and, after a short
// pause, stores its label as the answer and moves on. There is no confirm button.
class IntakeRadioPage : public IntakeMagentaPage {
    Q_OBJECT
public:
    static constexpr qint64 kChooseDelayMs = 130;

    IntakeRadioPage(const QString& title, const QStringList& options, TextEditingController* answer,
        IntakePageActions actions, const QString& infoText, QWidget* parent = nullptr);

    const std::optional<QString>& selected() const { return m_selected; }
    QList<RadioTile*> tiles() const { return m_tiles; }
    bool hasSkip() const;
    bool hasInfo() const { return m_hasInfo; }
    void choose(const QString& label);

private:
    QPointer<TextEditingController> m_answer;
    IntakePageActions m_actions;
    IntakePageHeader* m_header = nullptr;
    std::optional<QString> m_selected;
    QList<RadioTile*> m_tiles;
    bool m_hasInfo = false;
};

// One option: a round mark and the label; solid white with a filled mark when selected (the look
// turns over 180 ms, the mark's dot grows or vanishes over 150 ms). It shrinks to 98 % over 120 ms
// while pressed.
class RadioTile : public QWidget {
    Q_OBJECT
public:
    RadioTile(const IntakeStyle& style, const QString& label, std::function<void()> onTap, QWidget* parent = nullptr);

    const QString& label() const { return m_label; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The mark's inner dot, 0 (none) to 1 (full size), animated.
    double markDot() const;
    // The tile's size as drawn, 1 at rest to 0.98 held down, animated.
    double scale() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // 0 unselected to 1 selected, animated.
    double selection() const;
    void setPressed(bool pressed);

    IntakeStyle m_style;
    QString m_label;
    std::function<void()> m_onTap;
    bool m_selected = false;
    bool m_pressed = false;
    qint64 m_changedMs = -1000000;
    qint64 m_pressChangedMs = -1000000;
    double m_scaleFrom = 1.0;
    ClockTimer* m_frames = nullptr;
};
