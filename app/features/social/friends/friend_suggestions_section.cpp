/*
 * Builds the widgets for contact suggestions as a snapshot of the suggestions object and the ids
 * already sent. The build function picks one state, then composes it from the card, button and row
 * helpers above it. Nothing here listens for changes, so the caller has to build again to show new
 * state. Taps leave through the callbacks, and the widgets hold no request logic of their own.
 */
#include "app/features/social/friends/friend_suggestions_section.h"

#include "app/features/social/dm_icon_button.h"
#include "app/features/social/friends/friend_avatar.h"
#include "app/features/social/friends/friend_rows.h"
#include "app/features/social/friends/friend_suggestions.h"
#include "app/utils/text_cut.h"
#include "packages/design_system/foundation/brand_colors.h"
#include "packages/design_system/foundation/circular_progress_indicator.h"
#include "packages/design_system/foundation/material_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QPushButton* suggestionsButton(const FriendsStyle& style, const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFont(style.button.font());
    button->setFixedHeight(34);
    button->setCursor(Qt::PointingHandCursor);
    // The radius of 17 is half the fixed height of 34, which gives fully round ends. Change both
    // together.
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 17px; padding: 0 16px; }")
            .arg(cssColor(style.onBrand), cssColor(style.brand)));
    return button;
}

QWidget* suggestionsCard(const FriendsStyle& style, const char* name, QWidget* parent)
{
    auto* card = new QWidget(parent);
    // The object name has to equal the id in the style sheet's selector. The id keeps the fill and
    // border on the card itself, so the labels and buttons inside it don't inherit them.
    card->setObjectName(QLatin1String(name));
    card->setAttribute(Qt::WA_StyledBackground);
    // The first arg call fills %1 to %3 at once; the second then fills %4, the lowest marker left.
    card->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                            .arg(QLatin1String(name), cssColor(style.cardFill), cssColor(style.cardBorder))
                            .arg(style.radius));
    return card;
}

QWidget* allowCard(const FriendsStyle& style, std::function<void()> onAllow, QWidget* parent)
{
    QWidget* card = suggestionsCard(style, "contactsCard", parent);
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(14, 12, 14, 12);
    cardRow->setSpacing(12);
    auto* contactsIcon = new DmIconButton(MaterialIcon::people_outline, 40, 24, card);
    contactsIcon->setColor(style.brand);
    // The icon button serves as a picture here, so it must not take hover or clicks.
    contactsIcon->setAttribute(Qt::WA_TransparentForMouseEvents);
    cardRow->addWidget(contactsIcon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    for (QLabel* text : { FriendRows::label(style.name, QStringLiteral("Find friends from your contacts"), card),
             FriendRows::label(style.secondary, QStringLiteral("See which contacts are already on Talvio"), card) }) {
        text->setWordWrap(true);
        texts->addWidget(text);
    }
    // The stretch of 1 gives the texts the spare width and keeps the button at the right edge.
    cardRow->addLayout(texts, 1);
    QPushButton* allow = suggestionsButton(style, QStringLiteral("Allow"), card);
    allow->setObjectName(QStringLiteral("contactsAllow"));
    QObject::connect(allow, &QPushButton::clicked, card, std::move(onAllow));
    cardRow->addWidget(allow);
    return card;
}

QWidget* suggestionRow(
    const FriendsStyle& style, const Json& match, bool sent, std::function<void(const QString&)> onAdd, QWidget* parent)
{
    QWidget* row = suggestionsCard(style, "suggestionRow", parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 10, 12, 10);
    line->setSpacing(12);
    const QString name = FriendSuggestionsSection::suggestionName(match);
    // Without a name the avatar still needs a letter, so it gets "?".
    const QString letter = name.isEmpty() ? QStringLiteral("?") : TextCut::firstCharacter(name).toUpper();
    line->addWidget(
        new FriendAvatar(style, style.avatar, FriendRows::resultText(match, "profile_picture"), letter, row));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(FriendRows::label(style.name, name, row));
    const QString handle = FriendRows::resultText(match, "handle");
    // Skipping the label for an empty handle avoids a lone "@" under the name.
    if (!handle.isEmpty())
        texts->addWidget(FriendRows::label(style.secondary, QStringLiteral("@") + handle, row));
    line->addLayout(texts, 1);
    if (sent) {
        // The style is copied so that the success colour doesn't change the shared button style.
        TextStyle sentStyle = style.button;
        sentStyle.color = style.success;
        auto* mark = new QHBoxLayout;
        mark->setSpacing(4);
        mark->addWidget(new MaterialIconView(MaterialIcon::check, 16, style.success, row));
        mark->addWidget(FriendRows::label(sentStyle, QStringLiteral("Sent"), row));
        line->addLayout(mark);
    } else {
        QPushButton* add = suggestionsButton(style, QStringLiteral("Add"), row);
        const QString userId = FriendRows::resultText(match, "user_id");
        // The id is captured by value: the match belongs to the suggestions list, which a later
        // load replaces while this row may still exist. The row as context ends the connection
        // when it is destroyed.
        QObject::connect(add, &QPushButton::clicked, row, [onAdd, userId] { onAdd(userId); });
        line->addWidget(add);
    }
    return row;
}

} // namespace

// A contact name is present only when the lookup's number could be joined to the address book. The
// name saved on the device wins over the profile's, as it is the one the user knows.
QString FriendSuggestionsSection::suggestionName(const Json& match)
{
    const QString contact = FriendRows::resultText(match, "contact_name");
    return contact.isEmpty() ? FriendRows::resultDisplayName(match) : contact;
}

QWidget* FriendSuggestionsSection::build(const FriendsStyle& style, const FriendSuggestions& suggestions,
    const QSet<QString>& sentIds, std::function<void()> onAllow, std::function<void(const QString&)> onAdd,
    QWidget* parent)
{
    // The order of the tests decides what is shown: a refusal wins over loading and over
    // suggestions left from an earlier load.
    if (suggestions.permissionDenied())
        return allowCard(style, std::move(onAllow), parent);
    // Tested before the box is created, so an empty section leaves no stray child in the parent.
    // The caller must expect null, also before the first load.
    if (!suggestions.isLoading() && suggestions.suggestions().isEmpty())
        return nullptr;
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // A repeated load shows the spinner in place of the earlier suggestions.
    if (suggestions.isLoading()) {
        column->addWidget(FriendRows::heading(style, QStringLiteral("Suggested Friends"), box));
        auto* line = new QHBoxLayout;
        auto* spinner = new CircularProgressIndicator(style.brand, 2.0, 16.0, box);
        line->addWidget(spinner);
        line->addWidget(FriendRows::label(style.secondary, QStringLiteral("Checking your contacts..."), box), 1);
        column->addLayout(line);
        return box;
    }
    // The count includes people already marked as sent: three matches, one of them sent, still
    // read "(3)".
    column->addWidget(FriendRows::heading(
        style, QStringLiteral("Suggested Friends (%1)").arg(suggestions.suggestions().size()), box));
    for (const Json& match : suggestions.suggestions()) {
        // onAdd is passed as a copy to each row. Moving it would leave the rows after the first
        // with an empty callback.
        column->addWidget(
            suggestionRow(style, match, sentIds.contains(FriendRows::resultText(match, "user_id")), onAdd, box));
    }
    return box;
}
