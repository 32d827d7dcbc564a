#pragma once

#include <QWidget>

#include <functional>

// The form in which the user reports a companion reply. Until the form itself is built it offers
// only its close control, which calls onCancel; onResult ("Success" or "Error") is never called.
class ReportPopUp : public QWidget {
    Q_OBJECT
public:
    ReportPopUp(QString messageId, std::function<void(const QString&)> onResult, std::function<void()> onCancel,
        QWidget* parent = nullptr);

    const QString& messageId() const { return m_messageId; }

private:
    QString m_messageId;
    std::function<void(const QString&)> m_onResult;
    std::function<void()> m_onCancel;
};
