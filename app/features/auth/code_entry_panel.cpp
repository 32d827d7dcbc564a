/*
 * Builds the column shared by the code dialogs and keeps its controls in step with three sources:
 * the code boxes, the resend countdown and the busy flag. A change in any of them ends in refresh,
 * which derives the state of the button and the resend link anew. Presses only leave as signals;
 * the owner answers them with setBusy and startCountdown. Spacing lives in m_gaps, whose order
 * must match the list that setCompact builds.
 */
#include "app/features/auth/code_entry_panel.h"

#include "app/core/design/styled_text.h"
#include "app/features/auth/auth_style.h"
#include "app/features/auth/auth_text_styles.h"
#include "app/features/auth/resend_countdown.h"
#include "app/widgets/icon_badge.h"
#include "packages/design_system/atoms/buttons/app_button.h"
#include "packages/design_system/atoms/buttons/app_text_button.h"

#include <QVBoxLayout>

// The initialisers read m_options, not the moved-from parameter, which works because m_options is
// declared first. Widgets made here without a parent get one when the layout takes them.
CodeEntryPanel::CodeEntryPanel(const QString& email, Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_countdown(new ResendCountdown(this))
    , m_layout(new QVBoxLayout(this))
    , m_badge(new IconBadge(m_options.badgeIcon, AuthStyle::badgeSize, argb(m_options.badgeColor)))
    , m_title(new StyledText(m_options.title, AuthTextStyles::title(AuthStyle::dialogTitleSize)))
    , m_sentTo(new StyledText(
          QStringLiteral("We've sent a verification code to:"), AuthTextStyles::subtitle(AuthStyle::dialogTextSize)))
    , m_emailText(new StyledText(email, AuthTextStyles::caption(AuthStyle::dialogEmailSize, 700)))
    , m_boxes(new CodeBoxRow(m_options.inputRule))
    , m_buttonSlot(new QVBoxLayout)
    , m_resend(new AppTextButton(
          QString(),
          [this] {
              // Checked at the press itself, so resendPressed goes out only when the countdown
              // allows it, however the link looks.
              if (m_countdown->canResend())
                  emit resendPressed();
          },
          true, ButtonSize::small))
{
    setObjectName(QStringLiteral("codeEntryPanel"));
    m_title->setObjectName(m_options.titleName);
    m_title->setAlignment(Qt::AlignCenter);
    m_sentTo->setAlignment(Qt::AlignCenter);
    m_emailText->setObjectName(m_options.emailName);
    m_emailText->setAlignment(Qt::AlignCenter);
    m_emailText->setMaxLines(1);
    m_resend->setObjectName(QStringLiteral("resendButton"));

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    addWithGap(m_badge, Qt::AlignHCenter);
    addWithGap(m_title);
    addWithGap(m_sentTo);
    addWithGap(m_emailText);
    addWithGap(m_boxes);
    m_buttonSlot->setContentsMargins(0, 0, 0, 0);
    // The slot marks the button's place: buildButton can swap the button inside it, and addField
    // inserts in front of it.
    m_layout->addLayout(m_buttonSlot);
    m_gaps << new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_gaps.last());
    m_layout->addWidget(m_resend, 0, Qt::AlignHCenter);

    // Refreshing first means that listeners to codeChanged find the button already up to date.
    connect(m_boxes, &CodeBoxRow::codeChanged, this, [this] {
        refresh();
        emit codeChanged();
    });
    connect(m_countdown, &ResendCountdown::changed, this, &CodeEntryPanel::refresh);
    // Must come last: it sizes the gaps, which are all 0 so far, and builds the first button,
    // whose refresh also sets the resend text.
    setCompact(false);
}

CodeEntryPanel::~CodeEntryPanel() = default;

void CodeEntryPanel::addWithGap(QWidget* widget, Qt::Alignment alignment)
{
    m_layout->addWidget(widget, 0, alignment);
    // The layout owns the spacer; m_gaps only points to it so that setCompact can size it.
    m_gaps << new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->addSpacerItem(m_gaps.last());
}

void CodeEntryPanel::addField(QWidget* field)
{
    // With no fields yet, five widgets and their gaps fill places 0 to 9 and the slot is at 10.
    // The field goes in at 10, its gap at 11, and the slot moves to 12.
    const int at = m_layout->indexOf(m_buttonSlot);
    m_layout->insertWidget(at, field);
    auto* gap = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_layout->insertSpacerItem(at + 1, gap);
    // After the badge, the title, "sent to", the address, the boxes and the fields before it.
    m_gaps.insert(5 + m_fieldCount, gap);
    ++m_fieldCount;
    // Gives the new gap its size; the card size is unchanged, so the button stays.
    setCompact(m_compact);
}

void CodeEntryPanel::setCompact(bool compact)
{
    m_compact = compact;
    m_badge->setDiameter(compact ? AuthStyle::badgeCompactSize : AuthStyle::badgeSize);
    m_title->setStyle(AuthTextStyles::title(compact ? AuthStyle::dialogTitleCompactSize : AuthStyle::dialogTitleSize));
    const int gap = compact ? AuthStyle::dialogCompactGap : AuthStyle::dialogGap;
    const int fieldGap = compact ? AuthStyle::dialogCompactFieldGap : AuthStyle::dialogFieldGap;
    // One entry per spacer, in m_gaps order. A roomy card with one field and no extra gap gets 20,
    // 8, 4, 20, 20, 14, 8.
    QList<int> gaps
        = { gap, AuthStyle::dialogTitleGap, AuthStyle::dialogSentToGap, gap + m_options.extraGapAfterEmail, gap };
    for (int i = 0; i < m_fieldCount; ++i)
        gaps << fieldGap;
    gaps << AuthStyle::dialogButtonGap;
    for (qsizetype i = 0; i < m_gaps.size(); ++i)
        m_gaps[i]->changeSize(0, gaps[i], QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Resized spacers take effect only once the layout is invalidated.
    m_layout->invalidate();
    if (!m_button || m_button->buttonSize() != (compact ? ButtonSize::medium : ButtonSize::large))
        buildButton(compact);
}

void CodeEntryPanel::buildButton(bool compact)
{
    // Deleting the old button also takes it out of the slot. Pointers obtained earlier from
    // button() end here, so fetch it again after a change of card size.
    delete m_button;
    m_button = new AppButton(
        m_options.buttonText, [this] { emit buttonPressed(); }, m_busy, false,
        compact ? ButtonSize::medium : ButtonSize::large, true, argb(AuthStyle::dialogButtonDisabledFill),
        argb(AuthStyle::dialogButtonDisabledText));
    m_button->setObjectName(m_options.buttonName);
    m_buttonSlot->addWidget(m_button);
    // Gives the new button the current busy state and code check.
    refresh();
}

void CodeEntryPanel::setBusy(bool busy)
{
    m_busy = busy;
    refresh();
}

// The constructor does not start the countdown, so the owner calls this when a code has been sent.
void CodeEntryPanel::startCountdown()
{
    m_countdown->start();
}

QString CodeEntryPanel::code() const
{
    return m_boxes->code();
}

bool CodeEntryPanel::canResend() const
{
    return m_countdown->canResend();
}

int CodeEntryPanel::resendCountdown() const
{
    return m_countdown->seconds();
}

void CodeEntryPanel::refresh()
{
    if (m_options.lockBoxesWhileBusy)
        m_boxes->setBoxesEnabled(!m_busy);
    if (m_button) {
        m_button->setLoading(m_busy);
        // Depends on the code alone; the busy state goes through setLoading.
        m_button->setIsDisabled(!m_boxes->isComplete());
    }
    // The link follows only the countdown, not the busy flag.
    if (m_countdown->canResend()) {
        m_resend->setText(QStringLiteral("Resend verification code"));
        m_resend->setDisabledFlag(false);
    } else {
        m_resend->setText(QStringLiteral("Resend in %1s").arg(m_countdown->seconds()));
        m_resend->setDisabledFlag(true);
    }
    // The text's width changes with the countdown, so the layout is asked to measure the link
    // again.
    m_resend->updateGeometry();
}
