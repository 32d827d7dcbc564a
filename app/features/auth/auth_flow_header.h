#pragma once

#include <QWidget>

class QLabel;

// The top of the e-mail flow: a back arrow to the sign-in methods, the step counter ("1 of 2") and
// a line below.
class AuthFlowHeader : public QWidget {
    Q_OBJECT
public:
    explicit AuthFlowHeader(QWidget* parent = nullptr);

    void setStepText(const QString& text);

signals:
    void backPressed();

private:
    QLabel* m_stepCounter = nullptr;
};
