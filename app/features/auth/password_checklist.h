#pragma once

#include "app/features/auth/password_rules.h"

#include <QColor>
#include <QStringList>
#include <QWidget>

#include <array>

class PasswordRuleItem;

// The five password rules, in order, each marked met or not; with a heading the list sits in a
// card under it.
class PasswordChecklist : public QWidget {
    Q_OBJECT
public:
    // An empty heading shows the list alone. Met rules read in metTextColor, unmet ones in
    // unmetColor.
    PasswordChecklist(
        const QString& heading, const QColor& metTextColor, const QColor& unmetColor, QWidget* parent = nullptr);

    void setRules(const PasswordRules& rules);
    const PasswordRules& rules() const { return m_rules; }
    PasswordRuleItem* item(int index) const { return m_items.at(static_cast<size_t>(index)); }

    // The items' texts, in the order of the rules.
    static const QStringList kItemTexts;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::array<PasswordRuleItem*, 5> m_items {};
    PasswordRules m_rules;
    bool m_card;
};
