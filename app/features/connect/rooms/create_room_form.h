#pragma once

#include "app/features/connect/rooms/rooms_style.h"

#include <QWidget>

class FadeSwitcher;
class PartySheetButton;
class QAbstractButton;
class QLineEdit;
class QWidget;

// The create-room form: the headline, the group's name, "Create Group" and the "How it works"
// panel. Enter in the field creates, as the button does.
class CreateRoomForm : public QWidget {
    Q_OBJECT
public:
    static constexpr qint64 kChevronMs = 200;
    static constexpr qint64 kPanelFadeMs = 250;

    explicit CreateRoomForm(const RoomsStyle& style, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return m_name; }
    QAbstractButton* createButton() const;
    QAbstractButton* howItWorksButton() const { return m_howItWorks; }
    QAbstractButton* learnMoreButton() const { return m_learnMore; }
    bool isHowItWorksOpen() const { return m_open; }
    void setCreating(bool creating);

signals:
    void createRequested();
    void learnMoreRequested();

private:
    void toggleHowItWorks();

    RoomsStyle m_style;
    QLineEdit* m_name;
    PartySheetButton* m_create;
    QWidget* m_spinner;
    QAbstractButton* m_howItWorks;
    QWidget* m_chevron;
    FadeSwitcher* m_panel;
    QWidget* m_panelClosed;
    QWidget* m_panelOpen;
    QAbstractButton* m_learnMore;
    bool m_open = false;
    bool m_creating = false;
};
