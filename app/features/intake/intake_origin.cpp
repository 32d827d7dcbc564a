/*
 * Gives each intake origin a fixed text through a switch without a default, so compilers can warn
 * about an origin that has no case.
 */
#include "app/features/intake/intake_origin.h"

QString intakeOriginName(IntakeOrigin origin)
{
    switch (origin) {
    case IntakeOrigin::authFlow:
        return QStringLiteral("authFlow");
    case IntakeOrigin::preScreen:
        return QStringLiteral("preScreen");
    case IntakeOrigin::connectGate:
        return QStringLiteral("connectGate");
    case IntakeOrigin::genderPreferenceGate:
        return QStringLiteral("genderPreferenceGate");
    }
    return {};
}
