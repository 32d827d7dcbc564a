#pragma once

#include "app/features/account/model_languages.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class AnimationController;
class LanguageCard;
class QGraphicsOpacityEffect;
class StyledText;

// Lets the signed-in user choose the app's language from a two-column grid of cards. A choice
// changes the whole app's language at once, is stored, and closes the screen half a second later.
class ModernLanguagePickerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCloseDelayMs = 500;

    explicit ModernLanguagePickerScreen(QWidget* parent = nullptr);

    const QString& selectedLanguageCode() const { return m_selectedLanguageCode; }
    const QList<ModelLanguages>& languages() const { return m_languages; }
    QList<LanguageCard*> cards() const { return m_cards; }

    // The "Selected" badge's word for the language code of the locale shown.
    static QString selectedBadgeText(const QString& localeLanguage);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void loadCurrentLanguage();
    void markSelected(const QString& code);
    void retranslate();
    QCoro::Task<> selectLanguage(QString code);
    void applyEntrance(double value);

    QList<ModelLanguages> m_languages;
    QString m_selectedLanguageCode = QStringLiteral("en");
    QList<LanguageCard*> m_cards;
    StyledText* m_title = nullptr;
    StyledText* m_subtitle = nullptr;
    QWidget* m_content = nullptr;
    QGraphicsOpacityEffect* m_fade = nullptr;
    AnimationController* m_animationController = nullptr;
};
