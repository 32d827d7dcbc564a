#pragma once

#include <QWidget>

#include <functional>

class TalvioLogoWidget;

// The coach's switch at the room's bottom-left: the brand logo, turning on a magenta disc while
// the coach is on, still in a glass disc while it is off. A tap gives a light haptic tick, then
// onTap.
class AIAssistantButton : public QWidget {
    Q_OBJECT
public:
    AIAssistantButton(bool isActive, std::function<void()> onTap, QWidget* parent = nullptr);

    void setActive(bool isActive);
    bool isActive() const { return m_isActive; }
    TalvioLogoWidget* logo() const { return m_logo; }
    // Places the switch at the bottom-left of its parent, bottomInset above the parent's bottom.
    void placeBottomLeft(int bottomInset = 0);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void tapped();

    bool m_isActive;
    std::function<void()> m_onTap;
    TalvioLogoWidget* m_logo;
};
