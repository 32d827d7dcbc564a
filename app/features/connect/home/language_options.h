#pragma once

#include <QList>
#include <QString>

// One language a match may speak: the code stored and sent with a search, its name and flag.
struct LanguageOption {
    QString code;
    QString name;
    QString flag;
};

// The twenty languages of the match-language picker, and the names and flags the preferences
// sheet shows for a stored code ("any" means no preference and is never offered).
class LanguageOptions {
public:
    static const QList<LanguageOption>& all();
    // The options whose name or code contains query (lower-cased, not trimmed), in table order.
    static QList<LanguageOption> filtered(const QString& query);
    // "Any Language" for "any"; an unknown code names itself.
    static QString displayName(const QString& code);
    // The globe for "any" and for unknown codes.
    static QString flag(const QString& code);
};
