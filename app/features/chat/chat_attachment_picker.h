#pragma once

#include "app/features/chat/chat_icons.h"
#include "app/features/chat/chat_sheet_frame.h"

#include <QAbstractButton>

#include <QCoro/QCoroTask>

#include <functional>

// One source of the photo sheet: its icon in a circle above its label, on a tinted card.
class OptionCard : public QAbstractButton {
    Q_OBJECT
public:
    OptionCard(ChatIcon icon, const QString& label, std::function<void()> onTap, const ChatHomeStyle& style,
        QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ChatHomeStyle m_style;
    ChatIcon m_icon;
};

// The sheet that adds a photo to the chat: "Add Photo", a close control, and the library card
// ("Choose File" on this desktop) with, when a camera action is given, the "Camera" card. The
// sheet is white, its title magenta, by night as well.
class ChatAttachmentPicker : public ChatSheetFrame {
    Q_OBJECT
public:
    ChatAttachmentPicker(
        std::function<void()> onLibrary, std::function<void()> onCamera = {}, QWidget* parent = nullptr);

    QList<OptionCard*> options() const { return m_options; }
    // The name of the sheet's route.
    static QString routeName() { return QStringLiteral("attachment_picker"); }

    // Opens the sheet; the desktop follows the macOS branch, so the macOS camera action is the one
    // offered. Completes when the sheet closes.
    static QCoro::Task<> show(QWidget* context, std::function<void()> onMacCamera, std::function<void()> onCamera,
        std::function<void()> onLibrary);

private:
    QList<OptionCard*> m_options;
};
