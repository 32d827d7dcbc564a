#pragma once

#include <QList>
#include <QString>

// The reasons for reporting a user, in the order the report dialogs list them.
enum class ReportType {
    harassment,
    explicitContent,
    hateSpeech,
    inappropriate,
    sexualContent,
    violence,
    spam,
    ageMisrepresentation,
    disrespectful,
    madeUncomfortable,
    contactExchange,
    other,
};

// All twelve, in order.
const QList<ReportType>& reportTypeValues();
// The wire value the backend receives as "report_type" ("hate_speech").
QString reportTypeValue(ReportType type);
// The name the user reads ("Hate Speech").
QString reportTypeDisplayName(ReportType type);
// The enumeration's text form that analytics carry ("ReportType.hateSpeech").
QString reportTypeTextForm(ReportType type);
