#include "app/utils/phone_number_parser.h"

#include <QLocale>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <algorithm>
#include <memory>
#include <set>

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

namespace {

PhoneNumberUtil& util()
{
    static PhoneNumberUtil* instance = [] {
        PhoneNumberUtil* shared = PhoneNumberUtil::GetInstance();
        // The library writes every rejected parse to stdout otherwise.
        shared->SetLogger(new i18n::phonenumbers::NullLogger());
        return shared;
    }();
    return *instance;
}

std::string region(const QString& isoCode)
{
    return isoCode.trimmed().toUpper().toStdString();
}

} // namespace

QString PhoneNumberParser::dialCode(const QString& isoCode)
{
    const int code = util().GetCountryCodeForRegion(region(isoCode));
    return code > 0 ? QStringLiteral("+%1").arg(code) : QString();
}

PhoneNumberRecord PhoneNumberParser::parse(const QString& text, const QString& isoCode)
{
    PhoneNumberRecord record { {}, dialCode(isoCode), isoCode };
    PhoneNumber number;
    const std::string regionCode = region(isoCode);
    if (util().Parse(text.toStdString(), regionCode, &number) == PhoneNumberUtil::NO_PARSING_ERROR
        && util().IsValidNumberForRegion(number, regionCode)) {
        std::string e164;
        util().Format(number, PhoneNumberUtil::E164, &e164);
        record.phoneNumber = QString::fromStdString(e164);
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
    std::unique_ptr<AsYouTypeFormatter> formatter(util().GetAsYouTypeFormatter(region(isoCode)));
    std::string formatted;
    bool any = false;
    for (const QChar c : text) {
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c == QLatin1Char('+') && !any)) {
            formatter->InputDigit(static_cast<char>(c.toLatin1()), &formatted);
            any = true;
        }
    }
    return QString::fromStdString(formatted);
}

QStringList PhoneNumberParser::countries()
{
    std::set<std::string> regions;
    util().GetSupportedRegions(&regions);
    QStringList codes;
    for (const std::string& code : regions)
        codes << QString::fromStdString(code);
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
