#pragma once

#include <QWidget>

class QLabel;

// The e-mail flow's error: a light card with a red outline, an icon and the message.
class AuthErrorCard : public QWidget {
    Q_OBJECT
public:
    explicit AuthErrorCard(QWidget* parent = nullptr);

    void setMessage(const QString& message);

private:
    QLabel* m_text = nullptr;
};
