#pragma once

#include <QString>
#include <QWidget>

class ConversationReflectionController;
class QPlainTextEdit;
class QVBoxLayout;
class StyledText;

// The short feedback step on the results page: a thank-you, "Would you chat again?", one optional
// reason, and safety concerns when the partner felt unsafe. A view of its controller, which sends
// the feedback; the card reports nothing to the page.
class ConversationReflectionCard : public QWidget {
    Q_OBJECT
public:
    ConversationReflectionCard(QString roomId, QString partnerUserId, QWidget* parent = nullptr);

    const QString roomId;
    const QString partnerUserId;

    ConversationReflectionController* controller() const { return m_controller; }
    // The line of the submitted phase.
    static QString thanksText(bool withConcerns);

private:
    void render();
    QWidget* buildPhase();

    ConversationReflectionController* m_controller;
    QWidget* m_frame;
    QVBoxLayout* m_column;
    QWidget* m_phaseView = nullptr;
    int m_shownPhase = -1;
};
