#pragma once

#include <QString>

// Why the intake questionnaire was opened: right after sign-up (authFlow, preScreen), or as the
// Connect tab's phase-1 (connectGate) and phase-2 (genderPreferenceGate) gates.
enum class IntakeOrigin { authFlow, preScreen, connectGate, genderPreferenceGate };

// The member's name, as analytics send it ("connectGate").
QString intakeOriginName(IntakeOrigin origin);
