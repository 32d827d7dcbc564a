#include "app/utils/phone_number_parser.h"

#include "app/utils/app_module.h"
#include "app/utils/phone_number_engine.h"

#include <QLocale>

#include <algorithm>

namespace {

PhoneNumberEngine* phoneEngine()
{
    return AppModule<PhoneNumberEngine>::shared().get();
}

QString regionOf(const QString& isoCode)
{
    return isoCode.trimmed().toUpper();
}

} // namespace

bool PhoneNumberParser::available()
{
    return phoneEngine() != nullptr;
}

QString PhoneNumberParser::dialCode(const QString& isoCode)
{
    PhoneNumberEngine* engine = phoneEngine();
    const int code = engine ? engine->countryCode(regionOf(isoCode)) : 0;
    return code > 0 ? QStringLiteral("+%1").arg(code) : QString();
}

PhoneNumberRecord PhoneNumberParser::parse(const QString& text, const QString& isoCode)
{
    PhoneNumberRecord record { {}, dialCode(isoCode), isoCode };
    if (PhoneNumberEngine* engine = phoneEngine()) {
        record.phoneNumber = engine->e164(text, regionOf(isoCode));
        if (!record.phoneNumber.isEmpty())
            return record;
    }
    QString kept;
    for (const QChar c : text) {
        if (c.isDigit() || c == QLatin1Char('+'))
            kept += c;
    }
    record.phoneNumber = record.dialCode + kept;
    return record;
}

QString PhoneNumberParser::formatAsYouType(const QString& text, const QString& isoCode)
{
    PhoneNumberEngine* engine = phoneEngine();
    if (!engine)
        return {};
    QString digits;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char('+') && digits.isEmpty()))
            digits += c;
    }
    return engine->formatAsYouType(digits, regionOf(isoCode));
}

QStringList PhoneNumberParser::countries()
{
    PhoneNumberEngine* engine = phoneEngine();
    if (!engine)
        return {};
    QStringList codes = engine->regions();
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        return QString::localeAwareCompare(countryName(a), countryName(b)) < 0;
    });
    return codes;
}

QString PhoneNumberParser::countryName(const QString& isoCode)
{
    const QLocale::Territory territory = QLocale::codeToTerritory(isoCode);
    return territory == QLocale::AnyTerritory ? isoCode : QLocale::territoryToString(territory);
}

QString PhoneNumberParser::flag(const QString& isoCode)
{
    QString flag;
    for (const QChar c : isoCode.toUpper()) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            return {};
        const char32_t indicator = 0x1F1E6 + (c.unicode() - u'A');
        flag += QString::fromUcs4(&indicator, 1);
    }
    return flag;
}
