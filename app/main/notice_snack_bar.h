#pragma once

#include "app/core/navigation/scaffold_messenger.h"
#include "app/core/notices/app_notices.h"

class QLabel;
class QPushButton;

// The snack bar of a Plain notice with a look of its own: an icon before the message, the
// panel in the app's error or warning colour, and a "Dismiss" action that hides it.
class NoticeSnackBar : public SnackBarView {
    Q_OBJECT
public:
    NoticeSnackBar(const QString& message, const AppNotices::SnackBar& look, QWidget* parent = nullptr);

    QString message() const;
    QColor panelColour() const { return m_panel; }
    // The icon's colour, invalid without an icon.
    QColor iconColour() const { return m_iconColour; }
    // The "Dismiss" action, or none.
    QPushButton* dismissButton() const { return m_dismiss; }

    void place(const QSize& area) override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_panel;
    QColor m_iconColour;
    QLabel* m_message = nullptr;
    QPushButton* m_dismiss = nullptr;
};
