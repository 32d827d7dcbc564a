/*
 * Builds the row of utility buttons once, from its inputs, and sets it in a glass container at the
 * bottom left. It keeps no state of its own beyond the button pointers: a new state means a new
 * bar, which picks up the looks of the one it replaces through continueFrom.
 */
#include "app/features/call/views/utility_bar.h"

#include "app/features/call/views/call_views_style.h"
#include "app/features/call/views/glass_container.h"
#include "app/features/call/views/utility_button.h"

#include <QHBoxLayout>

UtilityBar::UtilityBar(Inputs inputs, QWidget* parent)
    : QWidget(parent)
{
    const CallViewsStyle& style = CallViewsStyle::standard();
    setAttribute(Qt::WA_TranslucentBackground);
    auto* row = new QWidget;
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(style.clusterGap);
    m_chat = new UtilityButton(CallIcon::chat_bubble_outline, inputs.showMessages || inputs.isChatOpen,
        inputs.onChatTap, { .onLongPress = inputs.onChatLongPress, .badgeCount = inputs.unreadCount });
    m_icebreaker = new UtilityButton(CallIcon::casino_outlined, inputs.isIcebreakerVisible, inputs.onIcebreakerTap);
    m_options = new UtilityButton(CallIcon::more_horiz, inputs.isUtilityModalOpen, inputs.onUtilityTap);
    // A utility button is taller than its circle, with the badge's room on top, so aligning at the
    // bottom keeps the circles on one line.
    buttons->addWidget(m_chat, 0, Qt::AlignBottom);
    buttons->addWidget(m_icebreaker, 0, Qt::AlignBottom);
    m_photo = inputs.photoButton;
    if (m_photo)
        buttons->addWidget(m_photo, 0, Qt::AlignBottom);
    buttons->addWidget(m_options, 0, Qt::AlignBottom);
    // The old bar and its buttons must still be alive here; they are read during construction and
    // the pointer is not kept.
    if (const UtilityBar* previous = inputs.previous) {
        m_chat->continueFrom(*previous->m_chat);
        m_icebreaker->continueFrom(*previous->m_icebreaker);
        m_options->continueFrom(*previous->m_options);
        // The photo button arrives as a plain QWidget, so the UtilityButton is looked up among its
        // descendants. Unless both bars have one, the new button simply starts in its own look.
        UtilityButton* photo = m_photo ? m_photo->findChild<UtilityButton*>() : nullptr;
        const UtilityButton* before = previous->m_photo ? previous->m_photo->findChild<UtilityButton*>() : nullptr;
        if (photo && before)
            photo->continueFrom(*before);
    }

    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(style.utilityLeftInset, 0, 0, 0);
    outer->addWidget(new GlassContainer(row,
                         { .borderRadius = double(style.clusterRadius),
                             .margin = QMargins(style.clusterPadding, style.clusterPadding, style.clusterPadding,
                                 style.clusterPadding) }),
        0, Qt::AlignLeft | Qt::AlignBottom);
    // The stretch takes the spare width, so the glass stays as wide as its buttons.
    outer->addStretch(1);
}
