/*
 * Builds the first choice of sign-in methods as one column and turns each press or link into a
 * signal, leaving the work to whoever is connected. The constructor gives each widget of the
 * column an EntranceEffect, listed in m_fadedEffects; those with an entrance also get an
 * EntranceMotion, kept by name in m_entrances. startEntrance() starts the recorded motions
 * together, while setFade() goes through the listed effects. The logo and wordmark belong to the
 * SignInLogoGroup passed in: their motions start from here, but their effects stay out of the fade
 * list.
 */
#include "app/features/auth/sign_in_initial_view.h"

#include "app/core/design/styled_text.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/sign_in_logo_group.h"
#include "app/features/auth/social_sign_in_button.h"
#include "app/widgets/entrance_effect.h"
#include "app/widgets/talvio_logo_widget.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"
#include "packages/design_system/foundation/curves.h"
#include "packages/design_system/foundation/plain_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// The entrances: each element's run, its part of it, its final opacity, the height it rises
// from and its start scale.
struct Motions {
    // The begin values make the stagger, as all motions are started together: 0.4 of 800 ms brings
    // the heading in after 320 ms, 0.5 of 950 ms Google after 475 ms, 0.58 of 950 ms Apple after
    // 551 ms. A changed duration therefore shifts an element's start too.
    EntranceMotion::Motion heading { .durationMs = 800, .begin = 0.4, .rise = 8 };
    EntranceMotion::Motion google { .durationMs = 950, .begin = 0.5, .rise = 15, .startScale = 0.93 };
    EntranceMotion::Motion apple { .durationMs = 950, .begin = 0.58, .rise = 15, .startScale = 0.93 };
    EntranceMotion::Motion divider { .durationMs = 900, .begin = 0.65 };
    EntranceMotion::Motion email { .durationMs = 1000, .begin = 0.7, .rise = 12, .startScale = 0.95 };
    // The cancel control ends at 90 % opacity.
    EntranceMotion::Motion cancel { .durationMs = 900, .begin = 0.75, .targetOpacity = 0.9 };
    EntranceMotion::Motion logoGroup { .durationMs = 1200,
        .rise = 30,
        .riseCurve = Curves::easeOutQuart,
        .startScale = 0.9,
        .scaleCurve = Curves::easeOutBack };
    EntranceMotion::Motion logo { .durationMs = 1000, .startScale = 0.85 };
    EntranceMotion::Motion wordmark { .durationMs = 900, .begin = 0.3, .rise = 10 };
};

// "OR" between two thin lines.
QWidget* orDivider(QWidget* parent)
{
    auto* divider = new QWidget(parent);
    auto* row = new QHBoxLayout(divider);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(AuthStyle::dividerSpacing);
    const auto line = [divider] {
        auto* rule = new QWidget(divider);
        rule->setFixedHeight(1);
        rule->setAttribute(Qt::WA_StyledBackground);
        rule->setStyleSheet(QStringLiteral("background: %1;").arg(AuthStyle::css(AuthStyle::dividerLine)));
        return rule;
    };
    // Both lines have stretch 1 and the word none, so the word keeps its own width in the middle:
    // in a 300 px row with a 30 px word and a spacing of 10, each line gets (300 - 30 - 20) / 2 =
    // 125 px.
    row->addWidget(line(), 1);
    auto* word = new StyledText(QStringLiteral("OR"),
        AuthTextStyles::poppins(AuthStyle::dividerTextSize, 500, argb(AuthStyle::dividerText)), divider);
    word->setWordWrap(false);
    row->addWidget(word);
    row->addWidget(line(), 1);
    return divider;
}

} // namespace

// logoGroup must not be null: its logo and wordmark get their effects here, though the group stays
// outside this view's layout.
SignInInitialView::SignInInitialView(SignInLogoGroup* logoGroup, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("authInitialView"));
    const Motions motions {};
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Every element of the view takes the mode fade; most also have an entrance.
    const auto faded = [this](QWidget* widget) {
        // A widget holds one graphics effect at a time, and installing another deletes the first,
        // so fade and entrance share this one. Call it once per widget.
        auto* effect = new EntranceEffect(widget);
        m_fadedEffects.append(effect);
        return effect;
    };
    const auto animate = [this, faded](QWidget* widget, const QString& name, const EntranceMotion::Motion& motion) {
        auto* entrance = new EntranceMotion(motion, this);
        faded(widget)->addMotion(entrance);
        // The name is the key for entrance(); a second use of a name would replace the first
        // motion here, and startEntrance() would no longer reach it.
        m_entrances.insert(name, entrance);
    };

    m_heading = new StyledText(QStringLiteral("Sign In or Create Account"),
        AuthTextStyles::poppins(AuthStyle::headingSize, 600, argb(AuthStyle::onPage)), this);
    m_heading->setObjectName(QStringLiteral("authHeading"));
    m_heading->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    animate(m_heading, QStringLiteral("heading"), motions.heading);
    column->addWidget(m_heading);
    column->addSpacing(AuthStyle::headingGap);

    // One sign-in method: its button, entrance and place in the column.
    const auto method = [&](SocialSignInButton::Mark mark, const QString& label, const QString& name,
                            const EntranceMotion::Motion& motion, std::function<void()> action) {
        auto* button = new SocialSignInButton(mark, label, std::move(action), this);
        button->setObjectName(name);
        animate(button, name, motion);
        column->addWidget(button);
        // setNarrow() resizes the labels in this list; Cancel is built apart and keeps its size.
        m_methodButtons.append(button);
    };
    method(SocialSignInButton::Mark::google, QStringLiteral("Continue with Google"), QStringLiteral("googleButton"),
        motions.google, [this] { emit socialSignInRequested(AuthProvider::google); });
    column->addSpacing(AuthStyle::providerGap);
    method(SocialSignInButton::Mark::apple, QStringLiteral("Continue with Apple"), QStringLiteral("appleButton"),
        motions.apple, [this] { emit socialSignInRequested(AuthProvider::apple); });
    column->addSpacing(AuthStyle::dividerGap);
    QWidget* divider = orDivider(this);
    divider->setObjectName(QStringLiteral("orDivider"));
    animate(divider, QStringLiteral("orDivider"), motions.divider);
    column->addWidget(divider);
    column->addSpacing(AuthStyle::dividerGap);
    method(SocialSignInButton::Mark::person, QStringLiteral("Continue with Email"), QStringLiteral("emailButton"),
        motions.email, [this] { emit emailRequested(); });
    column->addSpacing(AuthStyle::cancelGap);

    auto* cancel = new AppTextButton(
        QStringLiteral("Cancel"), [this] { emit cancelRequested(); }, false, ButtonSize::medium,
        argb(AuthStyle::onPage), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    animate(cancel, QStringLiteral("cancelButton"), motions.cancel);
    column->addWidget(cancel, 0, Qt::AlignHCenter);
    // The stretch takes the spare height and so pushes the legal line to the bottom; legalGap
    // still separates it from Cancel when no height is spare.
    column->addStretch(1);
    column->addSpacing(AuthStyle::legalGap);

    QWidget* legal = buildLegalLine();
    column->addWidget(legal);
    faded(legal);

    // The logo group's own motion is carried by the logo and the wordmark, about the group's centre.
    auto* group = new EntranceMotion(motions.logoGroup, this);
    // Recorded once though two effects use it, so startEntrance() starts it a single time and both
    // widgets stay in step.
    m_entrances.insert(QStringLiteral("logoGroup"), group);
    const auto inGroup
        = [this, group, logoGroup](QWidget* widget, const QString& name, const EntranceMotion::Motion& motion) {
              auto* entrance = new EntranceMotion(motion, this);
              auto* effect = new EntranceEffect(widget);
              effect->addMotion(group, logoGroup);
              effect->addMotion(entrance);
              m_entrances.insert(name, entrance);
          };
    inGroup(logoGroup->logo(), QStringLiteral("logo"), motions.logo);
    inGroup(logoGroup->wordmark(), QStringLiteral("wordmark"), motions.wordmark);
}

SignInInitialView::~SignInInitialView() = default;

QWidget* SignInInitialView::buildLegalLine()
{
    auto* legal = plainLabel(this);
    legal->setObjectName(QStringLiteral("legalLine"));
    legal->setWordWrap(true);
    legal->setAlignment(Qt::AlignCenter);
    legal->setTextFormat(Qt::RichText);
    const QColor onPage = argb(AuthStyle::onPage);
    // The alpha goes in as the opacity number itself, while the link colour below comes from
    // name(), which gives #rrggbb without alpha, so the links stand out from the muted words.
    const QString muted = QStringLiteral("rgba(%1,%2,%3,%4)")
                              .arg(onPage.red())
                              .arg(onPage.green())
                              .arg(onPage.blue())
                              .arg(AuthStyle::legalTextOpacity);
    const QString link = onPage.name();
    legal->setText(QStringLiteral("<span style=\"color: %1;\">By continuing, you agree to our </span>"
                                  "<a href=\"terms\" style=\"color: %2; font-weight: 600;\">Terms of Service</a>"
                                  "<span style=\"color: %1;\"> and </span>"
                                  "<a href=\"privacy\" style=\"color: %2; font-weight: 600;\">Privacy Policy</a>")
                       .arg(muted, link));
    legal->setStyleSheet(QStringLiteral("QLabel { font-size: %1px; }").arg(AuthStyle::legalTextSize));
    // The target is the link's href. Everything but "terms" counts as privacy, so a third link
    // needs a branch of its own.
    connect(legal, &QLabel::linkActivated, this, [this](const QString& target) {
        if (target == QLatin1String("terms"))
            emit termsRequested();
        else
            emit privacyRequested();
    });
    return legal;
}

const EntranceMotion* SignInInitialView::entrance(const QString& element) const
{
    // value() gives a null pointer for an unknown name. The keys are not always the object names:
    // the heading is "heading" here but authHeading as an object.
    return m_entrances.value(element);
}

void SignInInitialView::startEntrance()
{
    for (EntranceMotion* motion : std::as_const(m_entrances))
        motion->start();
}

void SignInInitialView::setFade(double opacity)
{
    for (EntranceEffect* effect : std::as_const(m_fadedEffects)) {
        // The QPointer turns null once its effect is deleted, for example when the widget gets
        // another one; such entries are skipped.
        if (effect)
            effect->setFade(opacity);
    }
}

void SignInInitialView::setNarrow(bool narrow)
{
    // Sizes are set outright rather than scaled, so repeated calls with the same value do not add
    // up.
    m_heading->setStyle(m_heading->style().withSize(narrow ? AuthStyle::headingNarrowSize : AuthStyle::headingSize));
    for (SocialSignInButton* button : std::as_const(m_methodButtons))
        button->setLabelSize(narrow ? AuthStyle::methodLabelNarrowSize : AuthStyle::methodLabelSize);
}
