#pragma once

#include <QColor>
#include <QWidget>

// One line of a password checklist: a circle and the rule's text. A met rule shows a filled
// green circle with a white tick and its text in the met colour, medium weight; an unmet one an
// empty circle and its text in the unmet colour, regular weight.
class PasswordRuleItem : public QWidget {
    Q_OBJECT
public:
    PasswordRuleItem(
        const QString& text, const QColor& metTextColor, const QColor& unmetColor, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool isMet() const { return m_met; }
    void setMet(bool met);
    // The text's colour and font as drawn now.
    QColor textColor() const { return m_met ? m_metTextColor : m_unmetColor; }
    QFont textFont() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_metTextColor;
    QColor m_unmetColor;
    bool m_met = false;
};
