#pragma once

#include "app/models/report_type.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Report User": a reason out of the twelve and a required description. Submit waits for the
// caller's action and closes the dialog with true; an error the action raises is shown inside and
// the dialog stays for another try. Cancel closes it with no result.
class ReportUserDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDescriptionLimit = 500;
    using OnSubmit = std::function<QCoro::Task<>(ReportType, QString)>;

    explicit ReportUserDialog(OnSubmit onSubmit, QWidget* parent = nullptr);

    // Shows the dialog on the navigator of context; true after a submission, else none.
    static QCoro::Task<QVariant> show(QWidget* context, OnSubmit onSubmit);

    QComboBox* reasonBox() const { return m_reason; }
    QPlainTextEdit* descriptionField() const { return m_description; }
    QPushButton* submitButton() const { return m_submit; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The error shown, empty when none.
    QString errorText() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QCoro::Task<> submit();
    void setError(const QString& error);
    void setSubmitting(bool submitting);

    OnSubmit m_onSubmit;
    QComboBox* m_reason;
    QPlainTextEdit* m_description;
    QLabel* m_counter;
    QWidget* m_errorBox;
    QLabel* m_error;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    bool m_submitting = false;
};
