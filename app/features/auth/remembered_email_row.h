#pragma once

#include <QWidget>

class QLabel;

// The address the flow remembers, read-only in the password and sign-up steps, with "Change" to go
// back to the e-mail step.
class RememberedEmailRow : public QWidget {
    Q_OBJECT
public:
    explicit RememberedEmailRow(QWidget* parent = nullptr);

    void setEmail(const QString& email);

signals:
    void changePressed();

private:
    QLabel* m_text = nullptr;
};
