#pragma once

#include "app/utils/phone_number_parser.h"

#include <QWidget>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

class CodeBoxRow;
class CyberpunkBackground;
class FilledButton;
class PhoneNumberInput;
class QLabel;
class QScrollArea;
class QStackedWidget;
class ResendCountdown;
class StyledText;

enum class PhoneVerificationStep { enterPhone, enterCode };

// The step every account passes before the signed-in shell: a mobile number, a six-digit code
// sent to it, the code typed back. The backend judges both; on success the screen stores the
// verified number and calls onVerified, and stays busy until its opener replaces it. It never
// navigates forward by itself.
class PhoneVerificationScreen : public QWidget {
    Q_OBJECT
public:
    // onVerified runs once the phone counts as verified; onBack, when given, runs in place of
    // closing the screen.
    PhoneVerificationScreen(QString userId, QString sessionToken, std::function<void()> onVerified,
        std::function<void()> onBack = {}, QWidget* parent = nullptr);
    ~PhoneVerificationScreen() override;

    const QString userId;
    const QString sessionToken;
    const std::function<void()> onVerified;
    const std::function<void()> onBack;

    PhoneVerificationStep step() const { return m_step; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorText() const { return m_errorText; }
    const std::optional<QString>& sentNumber() const { return m_sentNumber; }
    const PhoneNumberRecord& parsedNumber() const { return m_parsedNumber; }
    bool canResend() const;
    int resendCountdown() const;

    PhoneNumberInput* phoneInput() const { return m_phoneInput; }
    CodeBoxRow* codeBoxes() const { return m_codeBoxes; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void refresh();
    void setLoading(bool loading);
    void setErrorText(std::optional<QString> text);
    QString countryCode() const;

    QCoro::Task<> sendVerificationCode();
    QCoro::Task<> verifyCode();
    QCoro::Task<> resendCode();
    void startResendCountdown();
    void goBackToPhoneEntry();
    QString getCode() const;
    // Stores the verified number and hands over to the opener.
    void verified(const QString& phoneNumber);
    void goBack();

    PhoneVerificationStep m_step = PhoneVerificationStep::enterPhone;
    bool m_isLoading = false;
    std::optional<QString> m_errorText;
    std::optional<QString> m_sentNumber;
    PhoneNumberRecord m_parsedNumber { {}, {}, QStringLiteral("US") };

    CyberpunkBackground* m_background = nullptr;
    QScrollArea* m_scroll = nullptr;
    StyledText* m_title = nullptr;
    StyledText* m_subtitle = nullptr;
    QStackedWidget* m_inputs = nullptr;
    PhoneNumberInput* m_phoneInput = nullptr;
    CodeBoxRow* m_codeBoxes = nullptr;
    QLabel* m_errorBox = nullptr;
    FilledButton* m_mainButton = nullptr;
    QWidget* m_codeActions = nullptr;
    FilledButton* m_changeNumberButton = nullptr;
    FilledButton* m_resendButton = nullptr;
    QWidget* m_backButton = nullptr;
    QWidget* m_veil = nullptr;
    ResendCountdown* m_countdown = nullptr;
};
