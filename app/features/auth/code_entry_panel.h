#pragma once

#include "app/widgets/code_box_row.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QWidget>

class AppButton;
class AppTextButton;
class IconBadge;
class QSpacerItem;
class QVBoxLayout;
class ResendCountdown;
class StyledText;

// What the sign-in flow's code dialogs have in common, top to bottom: a badge, a title, the
// address the code went to, six code boxes, the dialog's own fields, the main button that turns
// busy, and the resend link, which waits 30 seconds after every code. The main button waits for a
// complete code. The dialog decides what a press means and when the panel is busy.
class CodeEntryPanel : public QWidget {
    Q_OBJECT
public:
    struct Options {
        MaterialIcon badgeIcon = MaterialIcon::mail_outline;
        QRgb badgeColor = 0;
        QString title;
        QString titleName;
        QString emailName;
        CodeBoxRow::InputRule inputRule = CodeBoxRow::InputRule::spill;
        QString buttonText;
        QString buttonName;
        // The boxes take no input while the panel is busy.
        bool lockBoxesWhileBusy = false;
        // Room added below the address.
        int extraGapAfterEmail = 0;
    };

    CodeEntryPanel(const QString& email, Options options, QWidget* parent = nullptr);
    ~CodeEntryPanel() override;

    // Puts one of the dialog's own widgets below the code boxes, in the order they are added.
    void addField(QWidget* field);
    // The badge, the title and the gaps of a compact card or a roomy one.
    void setCompact(bool compact);
    void setBusy(bool busy);
    bool isBusy() const { return m_busy; }
    // Starts the 30 seconds before another code may be asked for.
    void startCountdown();

    QString code() const;
    bool canResend() const;
    int resendCountdown() const;
    CodeBoxRow* codeBoxes() const { return m_boxes; }
    AppButton* button() const { return m_button; }
    AppTextButton* resendButton() const { return m_resend; }

signals:
    void buttonPressed();
    // The resend link was pressed while it may be.
    void resendPressed();
    void codeChanged();

private:
    void addWithGap(QWidget* widget, Qt::Alignment alignment = {});
    void buildButton(bool compact);
    void refresh();

    Options m_options;
    bool m_busy = false;
    bool m_compact = false;
    ResendCountdown* m_countdown;
    QVBoxLayout* m_layout;
    IconBadge* m_badge;
    StyledText* m_title;
    StyledText* m_sentTo;
    StyledText* m_emailText;
    CodeBoxRow* m_boxes;
    QVBoxLayout* m_buttonSlot;
    AppButton* m_button = nullptr;
    AppTextButton* m_resend;
    // The gaps after the badge, the title, "sent to", the address, the boxes, each field and the
    // button.
    QList<QSpacerItem*> m_gaps;
    int m_fieldCount = 0;
};
