#pragma once

#include "app/platform/auth_results.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

class EntranceEffect;
class EntranceMotion;
class SignInLogoGroup;
class SocialSignInButton;
class StyledText;

// The sign-in screen's first view below the logo: the heading, Google, Apple, "OR", e-mail, Cancel
// and the legal line. Its elements enter one after another, the logo group above with them, and
// all of it takes the screen's mode fade. It only says what was chosen.
class SignInInitialView : public QWidget {
    Q_OBJECT
public:
    SignInInitialView(SignInLogoGroup* logoGroup, QWidget* parent = nullptr);
    ~SignInInitialView() override;

    // The entrance of an element by name ("logoGroup", "googleButton", ...); null for another name.
    const EntranceMotion* entrance(const QString& element) const;
    void startEntrance();
    // The screen's mode fade, 0 to 1.
    void setFade(double opacity);
    // The smaller texts of narrow windows.
    void setNarrow(bool narrow);

signals:
    void socialSignInRequested(AuthProvider provider);
    void emailRequested();
    void cancelRequested();
    void termsRequested();
    void privacyRequested();

private:
    QWidget* buildLegalLine();

    QList<QPointer<EntranceEffect>> m_fadedEffects;
    QHash<QString, EntranceMotion*> m_entrances;
    StyledText* m_heading = nullptr;
    QList<SocialSignInButton*> m_methodButtons;
};
