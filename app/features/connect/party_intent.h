#pragma once

#include <QString>

// What a party's intent decides in the lobby: its title and how many members it holds at most.
// Any intent but the two named ones is a fellowship party.
namespace PartyIntent {

constexpr auto kDefault = "make_friends";

QString emoji(const QString& intent);
QString label(const QString& intent);
// The emoji, a blank and the label: the lobby's title.
QString title(const QString& intent);
int maxPartySize(const QString& intent);

} // namespace PartyIntent
