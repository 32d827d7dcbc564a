#pragma once

#include "app/core/navigation/scaffold_messenger.h"

#include <functional>

class QLabel;
class QPushButton;

// A snack bar with one action ("Undo") beside its message, on a coloured panel. It stays until
// the action is taken or the user closes it (a tap on the message); its owner hides it.
class DmActionSnackBar : public SnackBarView {
    Q_OBJECT
public:
    DmActionSnackBar(const QString& message, const QColor& background, const QString& actionLabel,
        std::function<void()> onAction, QWidget* parent = nullptr);

    QString message() const;
    QPushButton* actionButton() const { return m_action; }

    void place(const QSize& area) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QColor m_background;
    QLabel* m_message;
    QPushButton* m_action;
};
