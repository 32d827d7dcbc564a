/*
 * Measures the contrast of small text against what lies behind it and fails below 4.5:1. A row
 * names a pair of text and background layers and an hour; pair() looks up the colours, and ratio()
 * flattens the layers from the bottom up, lays the text on the result and compares the two
 * luminances. The clock must be set before pair() is called, because the page colour it reads from
 * TalvioTheme depends on the hour.
 */
#include "app/core/design/talvio_theme.h"
#include "app/features/auth/auth_style.h"
#include "app/features/settings/settings_style.h"
#include "app/widgets/dictation_style.h"
#include "tests/support/test_registration.h"
#include "tests/support/virtual_clock.h"

#include <QTest>

#include <cmath>

namespace {

// colour laid over ground, as the screen shows it.
QColor over(const QColor& colour, const QColor& ground)
{
    // Each channel is weighted by alpha: white at 0.2 over black gives 0.2 * 1 + 0.8 * 0 = 0.2.
    // The result is opaque, and the ground's own alpha is ignored, so the ground must already be
    // opaque.
    const double a = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * a + ground.redF() * (1 - a)),
        float(colour.greenF() * a + ground.greenF() * (1 - a)), float(colour.blueF() * a + ground.blueF() * (1 - a)));
}

// The relative luminance of an opaque colour (WCAG 2).
double luminance(const QColor& colour)
{
    // Undoes the sRGB gamma so that channels add up as light; values near black use the straight
    // part of the curve.
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    // The weights add up to 1, so white gives 1 and black 0.
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // Putting the lighter colour on top makes the order of the arguments irrelevant. The result
    // runs from 1 for equal colours to 1.05 / 0.05 = 21 for black and white, and the 0.05 keeps a
    // black ground from dividing by zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Text in front of a stack of layers, the lowest first.
struct TextOnLayers {
    QColor text;
    // Needs at least one entry, and the first must be opaque, since nothing is blended beneath it.
    QList<QColor> layers;

    double ratio() const
    {
        QColor ground = layers.first();
        for (qsizetype i = 1; i < layers.size(); ++i)
            ground = over(layers[i], ground);
        // The text may be translucent too, so it is blended onto the finished ground before the
        // comparison.
        return contrastRatio(over(text, ground), ground);
    }
};

TextOnLayers pair(const QString& name)
{
    const QColor page = argb(AuthStyle::page);
    const QColor card = argb(AuthStyle::checklistCardFill);
    // The dialog lies on its barrier, which in turn covers the page, so the page still tints the
    // result wherever the upper layers are translucent.
    const QList<QColor> dialog { page, argb(AuthStyle::dialogBarrier), argb(AuthStyle::dialogCard) };
    const SettingsStyle settings = SettingsStyle::current();
    const DictationStyle& field = DictationStyle::standard();
    if (name == "ruleMet")
        return { argb(AuthStyle::ruleMetText), { page, card } };
    if (name == "ruleUnmet")
        return { argb(AuthStyle::checklistUnmet), { page, card } };
    if (name == "dialogRuleUnmet")
        return { argb(AuthStyle::dialogChecklistUnmet), dialog };
    if (name == "supportHintTop")
        return { settings.fieldHint, { TalvioTheme::scaffoldBg(), field.fieldTop } };
    // Reached for "supportHintBottom" and for any name not matched above, so a new pair needs its
    // own branch before this line.
    return { settings.fieldHint, { TalvioTheme::scaffoldBg(), field.fieldBottom } };
}

} // namespace

class TestTextContrast : public QObject {
    Q_OBJECT

private slots:
    // Small text the user must read stands out from what lies under it by at least 4.5:1, by day
    // and by night.
    void textIsReadable_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<bool>("dark");
        const std::pair<const char*, const char*> pairs[] = {
            { "met password rule on the sign-up card", "ruleMet" },
            { "unmet password rule on the sign-up card", "ruleUnmet" },
            { "unmet password rule in the reset dialog", "dialogRuleUnmet" },
            { "support form placeholder, top of the field", "supportHintTop" },
            { "support form placeholder, bottom of the field", "supportHintBottom" },
        };
        for (const auto& [label, what] : pairs) {
            // Five pairs at two hours make ten rows, with tags such as "met password rule on the
            // sign-up card, dark".
            for (const bool dark : { false, true }) {
                QTest::addRow("%s, %s", label, dark ? "dark" : "light") << QString::fromLatin1(what) << dark;
            }
        }
    }
    void textIsReadable()
    {
        QFETCH(QString, what);
        QFETCH(bool, dark);
        VirtualClock clock(QDateTime(QDate(2026, 1, 15), dark ? QTime(21, 0) : QTime(12, 0)));
        const double ratio = pair(what).ratio();
        // The unrounded ratio is tested while the message shows two decimals, so 4.496 fails
        // although it prints as 4.50.
        if (ratio < 4.5)
            QFAIL(qPrintable(QStringLiteral("contrast %1:1").arg(ratio, 0, 'f', 2)));
    }
};

TALVIO_TEST_MAIN(TestTextContrast)
#include "tst_text_contrast.moc"
