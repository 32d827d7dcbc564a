#pragma once

#include "app/features/social/friends/friends_style.h"
#include "app/utils/wire_json.h"

#include <QSet>

#include <functional>

class FriendSuggestions;
class QWidget;

// The My Friends tab's part for the device's contacts, by state: the "Allow" card when access
// was refused, "Checking your contacts..." while loading, the suggested people with "Add" (or
// "Sent"), or nothing.
namespace FriendSuggestionsSection {

// None when there is nothing to show.
QWidget* build(const FriendsStyle& style, const FriendSuggestions& suggestions, const QSet<QString>& sentIds,
    std::function<void()> onAllow, std::function<void(const QString& userId)> onAdd, QWidget* parent);

// The contact's own name, else "First Last", else the handle.
QString suggestionName(const Json& match);

} // namespace FriendSuggestionsSection
