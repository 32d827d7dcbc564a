#pragma once

#include "app/features/connect/home/connect_sheet_frame.h"
#include "packages/core/clock/clock.h"

#include <QPointer>

class AgeRangeCard;
class ConnectHomeController;
class PreferenceCard;
class PreferenceChip;
class QPlainTextEdit;
class StyledText;

// "Match Preferences": local matching around a pinned place, the gender mix of matches (asking
// the user's own gender when a gendered mix needs it), the age range, the match's language and a
// short intention. There is no Save: every change goes to the Connect tab at once and is stored.
// The sheet closes with "location" or "language" when the user goes on to that picker.
class MatchPreferencesSheet : public ConnectSheetFrame {
    Q_OBJECT
public:
    static constexpr int kIntentionLimit = 150;
    static constexpr qint64 kIntentionDebounceMs = 500;
    static constexpr auto kToLocation = "location";
    static constexpr auto kToLanguage = "language";

    explicit MatchPreferencesSheet(ConnectHomeController* controller, QWidget* parent = nullptr);

    // ---- the working copy ----
    bool localMode() const { return m_localMode; }
    QString genderPreference() const { return m_genderPreference; }
    QString userGender() const { return m_userGender; }
    QString language() const { return m_language; }
    bool asksOwnGender() const { return m_askOwnGender && m_userGender.isEmpty(); }
    AgeRangeCard* ageCard() const { return m_ageCard; }
    QPlainTextEdit* intentionField() const { return m_intention; }

    // ---- the controls ----
    void toggleLocal();
    void tapPinRow();
    void chooseGenderPreference(const QString& preference);
    // label: "Male", "Female" or "Other".
    void answerGender(const QString& label);
    void tapLanguageRow();

    QSize sizeHint() const override;

    // The subtitle of "Fellow Mix" for a gender preference.
    static QString fellowMixSubtitle(const QString& preference);

private:
    void onIntentionEdited();
    void refresh();

    QPointer<ConnectHomeController> m_controller;
    bool m_localMode;
    QString m_genderPreference;
    QString m_userGender;
    QString m_language;
    bool m_askOwnGender = false;
    QWidget* m_content = nullptr;
    PreferenceCard* m_localCard = nullptr;
    QWidget* m_localSwitch = nullptr;
    QWidget* m_pinRow = nullptr;
    StyledText* m_pinText = nullptr;
    PreferenceCard* m_mixCard = nullptr;
    QList<PreferenceChip*> m_mixChips;
    QWidget* m_genderQuestion = nullptr;
    AgeRangeCard* m_ageCard = nullptr;
    PreferenceCard* m_languageRow = nullptr;
    QPlainTextEdit* m_intention = nullptr;
    StyledText* m_counter = nullptr;
    Clock::TimerId m_intentionTimer = 0;
};
