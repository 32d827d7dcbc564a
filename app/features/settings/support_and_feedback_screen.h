#pragma once

#include <QStringList>
#include <QWidget>

#include <QCoro/QCoroTask>

class CButton;
class CScaffoldSheet;
class DropDownSupport;
class QAbstractButton;
class SpeechToTextWidgetSpeech;
class TextEditingController;

// "Support & Feedback": a category picked from a dropdown and a short text, typed or dictated,
// sent to the support team. Both are checked before sending; a success empties the form for the
// next message, a failure keeps it for another try. Every step is tracked.
class SupportAndFeedbackScreen : public QWidget {
    Q_OBJECT
public:
    // What the dropdown shows while no category is chosen; it is not one of the categories.
    static constexpr auto kPlaceholder = "Feature Request";

    explicit SupportAndFeedbackScreen(QWidget* parent = nullptr);
    ~SupportAndFeedbackScreen() override;

    static const QStringList& categories();

    const QString& selectedCategory() const { return m_selectedCategory; }
    bool isDropdownOpen() const { return m_isDropdownOpen; }
    bool isSubmitting() const { return m_isSubmitting; }
    TextEditingController* feedbackController() const { return m_feedback; }
    QAbstractButton* dropdownField() const { return m_dropdownField; }
    DropDownSupport* dropdownList() const { return m_dropdownList; }
    SpeechToTextWidgetSpeech* messageField() const { return m_messageField; }
    CButton* sendButton() const { return m_send; }
    CScaffoldSheet* sheet() const { return m_sheet; }

    void toggleDropdown();
    void selectCategory(const QString& category);
    QCoro::Task<> submitFeedback();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTextChanged(const QString& text);
    void placeDropdownList();
    void refresh();

    bool m_isDropdownOpen = false;
    QString m_selectedCategory;
    bool m_isSubmitting = false;
    TextEditingController* m_feedback;
    CScaffoldSheet* m_sheet = nullptr;
    QWidget* m_content = nullptr;
    QAbstractButton* m_dropdownField = nullptr;
    DropDownSupport* m_dropdownList = nullptr;
    SpeechToTextWidgetSpeech* m_messageField = nullptr;
    CButton* m_send = nullptr;
};
