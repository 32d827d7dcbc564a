#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

// One button of a BaseDialog. Its onPressed closes the dialog (with or without a result) as it
// needs; the dialog never closes by itself.
class DialogAction {
public:
    DialogAction(QString label, std::function<void()> onPressed, bool isPrimary = false, bool isDestructive = false,
        QIcon icon = {})
        : label(std::move(label))
        , icon(std::move(icon))
        , isPrimary(isPrimary)
        , isDestructive(isDestructive)
        , onPressed(std::move(onPressed))
    {
    }

    // An action drawn as a plain grey text link.
    static DialogAction text(QString label, std::function<void()> onPressed)
    {
        DialogAction action(std::move(label), std::move(onPressed));
        action.m_textLink = true;
        return action;
    }

    bool isTextLink() const { return m_textLink; }

    QString label;
    QIcon icon;
    bool isPrimary = false;
    // Red fill; only together with isPrimary.
    bool isDestructive = false;
    // A primary action's own fill, when valid (an orange confirm); it takes the place of the
    // accent or the red.
    QColor fill;
    std::function<void()> onPressed;

private:
    bool m_textLink = false;
};
