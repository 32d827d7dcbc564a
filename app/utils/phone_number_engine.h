#pragma once

#include <QString>
#include <QStringList>
#include <QtPlugin>

// The phone-number rules (libphonenumber) behind Qt types. They live in a module of their own,
// loaded on the first use (AppModule), so that neither the App library nor the program
// links the library, Protocol Buffers and Abseil, and no start pays for loading them.
class PhoneNumberEngine {
public:
    static constexpr auto kModuleFile = "talvio-phone-numbers.so";
    static constexpr auto kModuleName = "PhoneNumbers";

    virtual ~PhoneNumberEngine() = default;
    // The country calling code of an ISO region ("US" gives 1); 0 for a region it does not know.
    virtual int countryCode(const QString& region) const = 0;
    // text in E.164 ("+14155550123") when it is a valid number of region; empty otherwise.
    virtual QString e164(const QString& text, const QString& region) const = 0;
    // digits (and a leading plus) fed one by one to the region's as-you-type formatter.
    virtual QString formatAsYouType(const QString& digits, const QString& region) const = 0;
    // Every region with a calling code.
    virtual QStringList regions() const = 0;
};

#define TalvioPhoneNumberEngine_iid "app.talvio.PhoneNumberEngine/1"
Q_DECLARE_INTERFACE(PhoneNumberEngine, TalvioPhoneNumberEngine_iid)
