#pragma once

#include <QWidget>

class AppTextField;
class EmailAuthController;
class QPushButton;

// The e-mail flow's first step: the address, domain suggestions while it has no "@", and the
// fingerprint recall of a saved address when the device offers it.
class EmailStepView : public QWidget {
    Q_OBJECT
public:
    explicit EmailStepView(EmailAuthController* controller, QWidget* parent = nullptr);

    AppTextField* emailField() const { return m_emailField; }
    // Shows what the controller holds; the fingerprint button is lower on narrow windows.
    void refresh();

private:
    QWidget* buildDomainChips();
    QWidget* buildBiometricBlock();

    EmailAuthController* m_controller;
    AppTextField* m_emailField = nullptr;
    QWidget* m_domainChips = nullptr;
    QWidget* m_biometricBlock = nullptr;
    QPushButton* m_biometricButton = nullptr;
};
