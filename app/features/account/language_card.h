#pragma once

#include "app/features/account/model_languages.h"

#include <QAbstractButton>
#include <QPixmap>

class AnimationController;

// One card of the language grid: the flag (a globe when the image cannot be loaded), the name in
// at most two lines, and on the chosen card a badge with a check mark. The look moves between
// translucent and chosen over the style's selection time.
class LanguageCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit LanguageCard(const ModelLanguages& language, QWidget* parent = nullptr);

    const QString& code() const { return m_code; }
    bool isChosen() const { return m_chosen; }
    void setChosen(bool chosen);
    // The badge's word, in the language the view is shown in.
    void setBadgeText(const QString& text);
    const QString& badgeText() const { return m_badge; }
    bool hasFlagImage() const { return !m_flag.isNull(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_code;
    QString m_name;
    QPixmap m_flag;
    QString m_badge;
    bool m_chosen = false;
    AnimationController* m_look;
};
