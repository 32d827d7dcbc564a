#pragma once

#include "app/core/analytics/analytics_tracking_mixin.h"
#include "app/features/intake/intake_wizard_controller.h"

#include <QPointer>
#include <QWidget>

class ClockTimer;
class QGraphicsOpacityEffect;

// The full-screen intake questionnaire: one page per question, chosen by the question's id, then
// for most origins an optional photo step. The Connect gates push it and await a boolean (true
// once the answers are saved); after sign-up it leads on to the notification-permission screen
// or the main shell itself.
class IntakeWizard : public QWidget, public AnalyticsTrackingMixin {
    Q_OBJECT
public:
    static constexpr qint64 kTransitionMs = 250;
    static constexpr qint64 kSuccessDialogMs = 1000;

    IntakeWizard(IntakeOrigin origin, InTakeModelRequest initialAnswers, QList<IntakeQuestion> questions,
        QWidget* parent = nullptr);
    ~IntakeWizard() override;

    IntakeWizardController* controller() const { return m_controller; }
    // The page on screen, and the key that identifies it ("select-dob", "profile-picture", ...).
    QWidget* currentPage() const { return m_page; }
    QString currentPageKey() const { return m_pageKey; }
    bool hasNavigated() const { return m_navigated; }

protected:
    QString screenName() const override { return QStringLiteral("intake_wizard"); }
    QVariantMap screenProperties() const override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    // Escape, or the system's back: one question back, unless the answers are being saved.
    void requestBack();
    QWidget* buildPage(QString& key);
    void showSnackBar(const QString& text, const QColor& background, qint64 durationMs);
    void leave(IntakeWizardController::Leave where);
    QCoro::Task<> showSuccessAndGoHome(IntakeWizardController::Leave then);

    IntakeWizardController* m_controller;
    QPointer<QWidget> m_page;
    QString m_pageKey;
    // The page switcher's key: "q", the index, "-" and the id; or the photo step's.
    QString m_switchKey;
    QWidget* m_loading = nullptr;
    QWidget* m_veil = nullptr;
    ClockTimer* m_transition = nullptr;
    qint64 m_transitionStartMs = 0;
    QGraphicsOpacityEffect* m_fade = nullptr;
    bool m_navigated = false;
};
