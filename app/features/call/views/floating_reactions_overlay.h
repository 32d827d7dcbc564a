#pragma once

#include <QHash>
#include <QWidget>

class CallReactionList;
class FloatingReaction;

// The layer of floating emoji over the whole call. It lets every pointer event through, and keeps
// one floating emoji per reaction id, so an emoji goes on moving while others come and go.
class FloatingReactionsOverlay : public QWidget {
    Q_OBJECT
public:
    FloatingReactionsOverlay(CallReactionList* reactions, QWidget* parent = nullptr);

    QList<FloatingReaction*> shown() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void sync();

    CallReactionList* m_reactions;
    QHash<QString, QList<FloatingReaction*>> m_byId;
};
