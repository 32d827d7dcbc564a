#pragma once

#include "app/features/auth/glass_dialog_card.h"

#include <functional>

class AppButton;
class AppTextButton;
class CodeBoxRow;
class IconBadge;
class QSpacerItem;
class QVBoxLayout;
class ResendCountdown;
class StyledText;

// Asks for the six-digit code that confirms a new account's e-mail address. It only collects the
// code and the wish for a new one: onVerify gets the code, onResend the request, onClose the close
// button; the caller confirms the code, shows the outcome and closes the dialog.
//
// A submitted code disables the boxes and keeps Verify busy until the caller answers: it closes
// the dialog on success, or calls allowRetry() after a refused or failed code.
class GlassVerificationDialog : public GlassDialogCard {
    Q_OBJECT
public:
    GlassVerificationDialog(QString email, std::function<void(const QString&)> onVerify, std::function<void()> onClose,
        std::function<void()> onResend, QWidget* parent = nullptr);
    ~GlassVerificationDialog() override;

    const QString& email() const { return m_email; }
    // The six boxes' texts joined in order.
    QString code() const;
    bool isVerifying() const { return m_isVerifying; }
    bool codeSubmitted() const { return m_codeSubmitted; }
    bool canResend() const;
    int resendCountdown() const;

    // After a code that was refused or could not be checked: the boxes are emptied and editable
    // again, the first one focused, and Verify waits for a complete code.
    void allowRetry();

    CodeBoxRow* codeBoxes() const { return m_boxes; }
    AppButton* verifyButton() const { return m_verify; }
    AppTextButton* resendButton() const { return m_resend; }

protected:
    void layoutChanged(bool compact) override;
    void closePressed() override;
    void showEvent(QShowEvent* event) override;

private:
    void handleVerify();
    void handleResend();
    void refresh();
    void buildVerifyButton(bool compact);

    QString m_email;
    std::function<void(const QString&)> m_onVerify;
    std::function<void()> m_onClose;
    std::function<void()> m_onResend;
    bool m_isVerifying = false;
    bool m_codeSubmitted = false;
    bool m_focusedOnce = false;
    // The gaps after the badge, the title, "sent to", the address, the boxes and Verify.
    QList<QSpacerItem*> m_gaps;

    ResendCountdown* m_countdown;
    IconBadge* m_badge;
    StyledText* m_title;
    StyledText* m_sentTo;
    StyledText* m_emailText;
    CodeBoxRow* m_boxes;
    QVBoxLayout* m_verifySlot;
    AppButton* m_verify = nullptr;
    AppTextButton* m_resend;
};
