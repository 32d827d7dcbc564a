#pragma once

#include <QWidget>

#include <functional>

class FilledButton;
class QLabel;

// The centred views of the time-out, the error and the idle check: a glyph in a disc, a title, a
// line or two, a full-width gradient button and a text button below it.
class WaitingPromptView : public QWidget {
    Q_OBJECT
public:
    enum class Glyph { hourglass, wifiOff, question };

    struct Content {
        Glyph glyph = Glyph::hourglass;
        // The error's disc is tinted red; the others take the brand's.
        bool alarm = false;
        QString title;
        QString body;
        QString primary;
        std::function<void()> onPrimary;
        QString secondary;
        std::function<void()> onSecondary;
    };

    explicit WaitingPromptView(Content content, QWidget* parent = nullptr);

    QLabel* title() const { return m_title; }
    QLabel* body() const { return m_body; }
    FilledButton* primary() const { return m_primary; }
    FilledButton* secondary() const { return m_secondary; }

private:
    QLabel* m_title = nullptr;
    QLabel* m_body = nullptr;
    FilledButton* m_primary = nullptr;
    FilledButton* m_secondary = nullptr;
};
