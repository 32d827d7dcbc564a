#pragma once

#include "app/features/intake/intake_style.h"
#include "packages/design_system/foundation/filled_button.h"

#include <QWidget>

#include <functional>

class StyledText;
class QVBoxLayout;

// What every question page is given by the wizard: the position shown in its header and its
// three actions; skip is empty where the question may not be skipped.
struct IntakePageActions {
    int index = 0;
    int total = 1;
    std::function<void()> next;
    std::function<void()> back;
    std::function<void()> skip;
};

// "Question 3 of 7".
QString intakeQuestionCounter(int index, int total);

// The header of the magenta pages: a back arrow, the title with the question counter below it,
// and on the right the skip control when one is given (a white pill, or plain white text).
class IntakePageHeader : public QWidget {
    Q_OBJECT
public:
    enum class SkipLook { pill, text };

    IntakePageHeader(const IntakeStyle& style, const QString& title, int index, int total, std::function<void()> back,
        std::function<void()> skip, const QString& skipLabel, SkipLook look = SkipLook::pill,
        QWidget* parent = nullptr);

    QWidget* skipButton() const { return m_skip; }

private:
    QWidget* m_skip = nullptr;
};

// A rounded, translucent white panel on the magenta page.
class IntakeFrostCard : public QWidget {
    Q_OBJECT
public:
    IntakeFrostCard(const IntakeStyle& style, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IntakeStyle m_style;
};

// A magenta page: fills itself with the page colour.
class IntakeMagentaPage : public QWidget {
    Q_OBJECT
public:
    explicit IntakeMagentaPage(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    const IntakeStyle m_style;
};

class IntakePageKit {
public:
    // The info line: an info icon and the text, wrapping.
    static QWidget* infoRow(const IntakeStyle& style, const QString& text, QWidget* parent = nullptr);
    // The full-width white button of the magenta pages.
    static FilledButton* primaryButton(const IntakeStyle& style, const QString& label, std::function<void()> onPressed);
    // The white pill of a header's skip action.
    static FilledButton::Style skipPillStyle(const IntakeStyle& style);
    // A button filled with one colour, its label in the label's colour.
    static FilledButton::Style solidStyle(
        const QColor& fill, const QColor& disabledFill, const TextStyle& label, int height, int radius);
    // A floating message over the page, in place of the one shown.
    static void showSnackBar(QWidget* context, const QString& text, const QColor& background, qint64 durationMs);
};
