#pragma once

#include "app/features/auth/glass_dialog_card.h"

#include <functional>

class AppButton;
class AppTextButton;
class CodeBoxRow;
class CodeEntryPanel;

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
    bool isVerifying() const;
    bool codeSubmitted() const { return isVerifying(); }
    bool canResend() const;
    int resendCountdown() const;

    // After a code that was refused or could not be checked: the boxes are emptied and editable
    // again, the first one focused, and Verify waits for a complete code.
    void allowRetry();

    CodeBoxRow* codeBoxes() const;
    AppButton* verifyButton() const;
    AppTextButton* resendButton() const;

protected:
    void layoutChanged(bool compact) override;
    void closePressed() override;
    void showEvent(QShowEvent* event) override;

private:
    void handleVerify();
    void handleResend();

    QString m_email;
    std::function<void(const QString&)> m_onVerify;
    std::function<void()> m_onClose;
    std::function<void()> m_onResend;
    bool m_focusedOnce = false;
    CodeEntryPanel* m_panel;
};
