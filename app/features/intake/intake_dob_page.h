#pragma once

#include "app/features/intake/intake_page_kit.h"

#include <QPointer>

class QLabel;
class QLineEdit;
class TextEditingController;

// The date-of-birth question: month, day and year typed into three boxes. The page takes a real
// calendar date of someone 18 or older, writes it as "YYYY-MM-DD" into the answer and moves on.
class IntakeDobPage : public IntakeMagentaPage {
    Q_OBJECT
public:
    // hideSkip: the sign-up origins never show "Save Progress and Skip".
    IntakeDobPage(TextEditingController* answer, IntakePageActions actions, bool hideSkip, QWidget* parent = nullptr);

    QLineEdit* monthBox() const { return m_month; }
    QLineEdit* dayBox() const { return m_day; }
    QLineEdit* yearBox() const { return m_year; }
    QString errorText() const;
    bool hasSkip() const;
    void confirm();

private:
    QLineEdit* makeBox(const QString& placeholder, int maxLength);
    void seedFieldsFromController();
    void setError(const QString& text);

    QPointer<TextEditingController> m_answer;
    IntakePageActions m_actions;
    IntakePageHeader* m_header = nullptr;
    QLineEdit* m_month = nullptr;
    QLineEdit* m_day = nullptr;
    QLineEdit* m_year = nullptr;
    QLabel* m_error = nullptr;
};
