#pragma once

#include "app/models/report_type.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class CircularProgressIndicator;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

// The "Report User" dialog of screens outside the call: one of the twelve reasons and a required
// description of at most 500 characters, handed to the caller's submit action. The action signals
// a failure by raising; its text shows inside the dialog, which stays open for another try.
class ReportUserDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxDescription = 500;
    using Submit = std::function<QCoro::Task<>(ReportType, QString)>;

    explicit ReportUserDialog(Submit onSubmit, QWidget* parent = nullptr);

    // Shows the dialog over context's navigator; true once a report went through, false when
    // cancelled.
    static QCoro::Task<bool> show(QWidget* context, Submit onSubmit);

    // What the dialog holds, for its tests and its screen.
    std::optional<ReportType> selectedReason() const;
    void selectReason(std::optional<ReportType> reason);
    QString description() const;
    void setDescription(const QString& text);
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    bool isSubmitting() const { return m_isSubmitting; }

    // Checks the choice and the description, then waits for the submit action.
    QCoro::Task<> submitReport();

signals:
    // The report went through (true) or the dialog was cancelled (false).
    void finished(bool submitted);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setError(std::optional<QString> message);
    void setSubmitting(bool submitting);

    Submit m_onSubmit;
    std::optional<QString> m_errorMessage;
    bool m_isSubmitting = false;
    QComboBox* m_reason;
    QPlainTextEdit* m_description;
    QLabel* m_counter;
    QWidget* m_errorBox;
    QLabel* m_errorText;
    QPushButton* m_cancel;
    QPushButton* m_submit;
    CircularProgressIndicator* m_spinner;
};
