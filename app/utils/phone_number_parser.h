#pragma once

#include <QString>
#include <QStringList>

// What the phone-number input reports on every change: the number as it would be sent, the
// selected country's dial code ("+44") and ISO code ("GB").
struct PhoneNumberRecord {
    QString phoneNumber;
    QString dialCode;
    QString isoCode;

    bool operator==(const PhoneNumberRecord&) const = default;
};

// Phone numbers through libphonenumber (in a module loaded on the first call):
// the countries and their dial codes, formatting as the user types, and the E.164 form of a typed
// number. Without the module there are no countries or dial codes, typing is not formatted and a
// number is passed on as typed (its digits and plus signs); available() says so.
class PhoneNumberParser {
public:
    // Whether the phone-number module is there (loads it on the first call).
    static bool available();
    // The record for text typed with the country isoCode selected: the E.164 form when text is a
    // valid number of that country, otherwise the dial code followed by the text's digits and
    // plus signs.
    static PhoneNumberRecord parse(const QString& text, const QString& isoCode);
    // "+1" for "US"; empty for a code libphonenumber does not know.
    static QString dialCode(const QString& isoCode);
    // text as the country writes its numbers while they are typed ("(415) 555-01").
    static QString formatAsYouType(const QString& text, const QString& isoCode);
    // Every ISO code with a dial code, ordered by country name.
    static QStringList countries();
    // The country's English name ("United Kingdom"); the code itself when Qt does not know it.
    static QString countryName(const QString& isoCode);
    // The flag emoji of the country (two regional indicator letters).
    static QString flag(const QString& isoCode);
};
