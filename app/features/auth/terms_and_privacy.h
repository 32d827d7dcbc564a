#pragma once

#include "packages/design_system/foundation/material_icons.h"

#include <QDateTime>
#include <QList>
#include <QUrl>
#include <QWidget>

#include <functional>

#include <QCoro/QCoroTask>

class QScrollArea;
class QVBoxLayout;
class RoundIconButton;

// "Before You Start": the community rules as eight cards, links to the legal pages, and the
// acceptance that stores terms_accepted and its date. In first-time mode there is no back arrow
// and acceptance continues the flow through onAccept; without onAccept it closes the screen.
// Every opening asks for the acceptance again, which stores its new date.
class TermsAndPrivacy : public QWidget {
    Q_OBJECT
public:
    struct CardData {
        MaterialIcon icon;
        QString title;
        QString text;
    };

    explicit TermsAndPrivacy(std::function<void()> onAccept = {}, bool isFirstTime = false, QWidget* parent = nullptr);

    const std::function<void()> onAccept;
    const bool isFirstTime;

    const QList<CardData>& cards() const { return m_cards; }
    // The three legal pages: "Terms of Service", "EULA", "Privacy Policy".
    static QUrl termsOfServiceUrl();
    static QUrl eulaUrl();
    static QUrl privacyPolicyUrl();

    // The accept button's action.
    void accept();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    QWidget* buildCard(const CardData& card);
    QWidget* buildLinks();
    static QCoro::Task<> launchUrl(QUrl url);

    QDateTime m_createdAt;
    QList<CardData> m_cards;
};
