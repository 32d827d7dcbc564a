#pragma once

#include <QWidget>

#include <functional>

// One chip of a row of equal chips in the preferences sheet: accent-filled with a white semibold
// label when selected, faint with a dimmer label otherwise.
class PreferenceChip : public QWidget {
    Q_OBJECT
public:
    PreferenceChip(QString label, std::function<void()> onTap, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QString label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_label;
    std::function<void()> m_onTap;
    bool m_selected = false;
};
