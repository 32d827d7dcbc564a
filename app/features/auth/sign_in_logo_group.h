#pragma once

#include <QWidget>

#include <functional>

class StyledText;
class TalvioLogoWidget;

// The animated logo and the "talvio" wordmark above the sign-in methods. A tap on the logo runs
// onLogoTap when one is given (the development login).
class SignInLogoGroup : public QWidget {
    Q_OBJECT
public:
    SignInLogoGroup(std::function<void()> onLogoTap, QWidget* parent = nullptr);

    TalvioLogoWidget* logo() const { return m_logo; }
    StyledText* wordmark() const { return m_wordmark; }
    // The smaller wordmark of narrow windows.
    void setNarrow(bool narrow);
    // Takes away the entrance effects of the logo and the wordmark.
    void clearEffects();

private:
    TalvioLogoWidget* m_logo = nullptr;
    StyledText* m_wordmark = nullptr;
};
