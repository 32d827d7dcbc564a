#pragma once

#include <QVariant>
#include <QWidget>

#include <QCoro/QCoroTask>

class AppIconButton;
class BackdropBlur;
class QScrollArea;
class QVBoxLayout;

// The card of the sign-in flow's dialogs: dark, nearly opaque and frosted, at most 480 wide and at
// most 85 % of the window high (90 % when compact), scrolling when its content is taller, with a
// close button in its top-right corner. It is compact on windows under 700 high or 400 wide. A tap
// on the card outside a field takes the keyboard focus away.
class GlassDialogCard : public QWidget {
    Q_OBJECT
public:
    explicit GlassDialogCard(QWidget* parent = nullptr);
    ~GlassDialogCard() override;

    // Shows dialog on the navigator of context (the app's one when context has none) over a 70 %
    // black barrier that a tap does not close; completes when the dialog's route is gone.
    static QCoro::Task<QVariant> present(QWidget* context, GlassDialogCard* dialog);
    // Closes the dialog's route when it is the top one; false otherwise.
    bool closeDialog();

    static bool isCompactFor(const QSize& window);
    bool isCompact() const { return m_compact; }
    QWidget* closeButton() const;

    static constexpr int kMaxWidth = 480;

    QSize sizeHint() const override;

protected:
    // Where subclasses put their content, top to bottom.
    QVBoxLayout* body() const { return m_body; }
    // Called with the new value whenever the card turns compact or back; subclasses set their
    // spacing and sizes here.
    virtual void layoutChanged(bool compact);
    // Takes the size that the content now needs, centred in the barrier as the navigator placed it.
    void fitToParent();

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Runs the close button's action; closeDialog() unless a subclass says otherwise.
    virtual void closePressed();

private:
    QSize windowSize() const;
    void updateCompact();

    QScrollArea* m_scroll;
    QWidget* m_content;
    QVBoxLayout* m_body;
    AppIconButton* m_close;
    BackdropBlur* m_backdrop;
    bool m_compact = false;
    bool m_compactKnown = false;
};
