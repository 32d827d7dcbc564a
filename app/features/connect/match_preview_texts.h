#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// The texts and small decisions of the waiting screen's match views, as pure functions of the
// match data and the controller's figures.
namespace MatchPreviewTexts {

// "Anna Maria Smith" → "Anna S."; one word stays whole; an empty name stays empty.
QString formatDisplayName(const QString& name);
// The partner's line: the formatted "name" (or "Someone"), then " - " and the "age" when known.
QString partnerDisplayText(const QVariantMap& match);
// The first word of the raw "name", or "Someone".
QString partnerFirstName(const QVariantMap& match);

struct IntentInfo {
    QString label;
    QString emoji;
};
// The label of the screen's intent (the first interest, or the party's); "Connect" for any other.
IntentInfo intentInfo(const std::optional<QString>& intent);

// The countdown chip: none at 0, calm (translucent) above 5 s, urgent (red) from 5 s down.
enum class ChipTone { none, calm, urgent };
ChipTone countdownChipTone(int secondsRemaining);

struct PeepCard {
    bool enabled = false;
    // The badge's text; empty for none.
    QString badge;
};
// Peep is on unless no peeps are left (0) or the screen is a party's; −1 is "no count". It stays
// drawn off while this desktop has no meeting page to peep through.
PeepCard peepCard(int peepsRemaining, bool partyScreen, bool peepAvailable);

// The headline of the wait for the partner: peeped is "the user peeps", partnerShown "the partner's
// peep video is shown" (each with a running peep meeting).
QString partnerWaitingHeadline(const QString& firstName, bool peeped, bool partnerShown);

// The party's bar: accepted over total, 0 when the total is below 1.
double partyProgress(int accepted, int total);
// The group preview's size: the screen's own, else the match's "groupSize", else 0.
int groupSize(std::optional<int> screenGroupSize, const QVariantMap& match);

} // namespace MatchPreviewTexts
