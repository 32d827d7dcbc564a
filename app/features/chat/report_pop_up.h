#pragma once

#include <QColor>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class QAbstractButton;
class TextEditingController;

// What the report form holds: the highlighted reason, the category that will be sent and the
// text typed or dictated into the feedback field.
class ReportPopUpState {
public:
    // The reasons offered, in their order.
    static const QStringList& reasons();

    struct Report {
        QString category;
        QString feedback;
        bool operator==(const Report&) const = default;
    };

    std::optional<int> selectedIndex() const { return m_selectedIndex; }
    std::optional<QString> selectedCategory() const { return m_selectedCategory; }

    void selectReason(int index);
    // Typing sets the category "Other" (or none again once the field is empty); the highlighted
    // reason stays.
    void onFeedbackChanged(const QString& text);
    // Dictation starting or stopping sets the category "Other".
    void onListening();
    // What Submit sends: none while no category is set. Typed text is sent as the feedback (under
    // "Other"); a reason alone is sent as both category and feedback.
    std::optional<Report> report() const;

private:
    std::optional<int> m_selectedIndex;
    std::optional<QString> m_selectedCategory;
    QString m_feedbackText;
};

// The form in which the user reports a companion reply: seven reasons, a feedback field with
// dictation, Submit and Cancel. Submit closes the dialog, then sends the report and calls
// onResult with "Success" or "Error"; Cancel calls onCancel, which closes the dialog.
class ReportPopUp : public QWidget {
    Q_OBJECT
public:
    // What the form's route is popped with when Submit closes it.
    static constexpr auto kSubmitted = "submitted";

    ReportPopUp(QString messageId, std::function<void(const QString&)> onResult, std::function<void()> onCancel,
        QWidget* parent = nullptr);

    const QString& messageId() const { return m_messageId; }
    const ReportPopUpState& state() const { return m_state; }
    QList<QAbstractButton*> reasonChips() const { return m_chips; }
    TextEditingController* feedbackController() const { return m_feedback; }

    void selectReason(int index);
    void submit();
    void cancel();

    // Sends a report after the form is gone: it holds only copies.
    static QCoro::Task<> sendReport(
        QString messageId, ReportPopUpState::Report report, std::function<void(const QString&)> onResult);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The button's text in the app's language, once the form is under the app's view.
    void retranslate();

    QString m_messageId;
    std::function<void(const QString&)> m_onResult;
    std::function<void()> m_onCancel;
    ReportPopUpState m_state;
    TextEditingController* m_feedback;
    QList<QAbstractButton*> m_chips;
    QAbstractButton* m_submit = nullptr;
    // The form's column; it scrolls inside the card when the window is too short for it.
    QWidget* m_column = nullptr;
};
