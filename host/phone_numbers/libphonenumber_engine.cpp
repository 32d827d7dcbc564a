// The module talvio-phone-numbers.so: libphonenumber behind PhoneNumberEngine. The App loads it
// when a phone number is first shown, parsed or formatted (AppModule).
#include "app/utils/phone_number_engine.h"

#include <QObject>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/logger.h>
#include <phonenumbers/phonenumberutil.h>

#include <memory>
#include <set>

using i18n::phonenumbers::AsYouTypeFormatter;
using i18n::phonenumbers::PhoneNumber;
using i18n::phonenumbers::PhoneNumberUtil;

// Each call goes to libphonenumber's one shared PhoneNumberUtil, and nothing is kept between
// calls.
class LibPhoneNumberEngine final : public QObject, public PhoneNumberEngine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TalvioPhoneNumberEngine_iid)
    Q_INTERFACES(PhoneNumberEngine)
public:
    // The logger is set on the shared instance, so it applies to each user of the library in this
    // process.
    LibPhoneNumberEngine()
        : m_util(*PhoneNumberUtil::GetInstance())
    {
        // The library writes every rejected parse to stdout otherwise.
        m_util.SetLogger(new i18n::phonenumbers::NullLogger());
    }

    // An unknown region gives 0; "US" gives 1.
    int countryCode(const QString& region) const override
    {
        return m_util.GetCountryCodeForRegion(region.toStdString());
    }

    // The region serves twice: it supplies the country code when the text has none, and the number
    // must then be valid in it. A British number typed with +44 therefore parses under "US" but
    // still gives an empty string.
    QString e164(const QString& text, const QString& region) const override
    {
        PhoneNumber number;
        const std::string regionCode = region.toStdString();
        if (m_util.Parse(text.toStdString(), regionCode, &number) != PhoneNumberUtil::NO_PARSING_ERROR
            || !m_util.IsValidNumberForRegion(number, regionCode))
            return {};
        std::string formatted;
        m_util.Format(number, PhoneNumberUtil::E164, &formatted);
        return QString::fromStdString(formatted);
    }

    // Starts afresh on each call and feeds in the whole text. InputDigit() rewrites the result
    // after each character, so the last round leaves the complete format; no digits give an empty
    // string.
    QString formatAsYouType(const QString& digits, const QString& region) const override
    {
        std::unique_ptr<AsYouTypeFormatter> formatter(m_util.GetAsYouTypeFormatter(region.toStdString()));
        std::string formatted;
        for (const QChar c : digits)
            formatter->InputDigit(static_cast<char>(c.toLatin1()), &formatted);
        return QString::fromStdString(formatted);
    }

    // The set hands the codes over in alphabetical order, without duplicates.
    QStringList regions() const override
    {
        std::set<std::string> supported;
        m_util.GetSupportedRegions(&supported);
        QStringList codes;
        for (const std::string& code : supported)
            codes << QString::fromStdString(code);
        return codes;
    }

private:
    // The library's singleton, not owned here.
    PhoneNumberUtil& m_util;
};

#include "libphonenumber_engine.moc"
