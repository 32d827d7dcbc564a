#pragma once

#include <QColor>
#include <QWidget>

// One line of a password checklist: a circle and the rule's text. A met rule shows a filled
// green circle with a white tick and its text in green, medium weight; an unmet one an empty
// circle and its text in the unmet colour.
class PasswordRuleItem : public QWidget {
    Q_OBJECT
public:
    PasswordRuleItem(const QString& text, const QColor& unmetColor, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    bool isMet() const { return m_met; }
    void setMet(bool met);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont textFont() const;

    QString m_text;
    QColor m_unmetColor;
    bool m_met = false;
};
