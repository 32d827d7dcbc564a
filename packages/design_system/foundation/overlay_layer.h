#pragma once

#include <QWidget>

// The layer above everything in an app window, where toasts and snack bars float. It covers the
// window, lets every pointer event through to what lies below, and stays on top when the window
// gains children.
class OverlayLayer : public QWidget {
    Q_OBJECT
public:
    // The overlay of the outermost window that holds context (created on first use), so a notice
    // shown from a dialog outlives the dialog.
    static OverlayLayer* of(QWidget* context);

    // Puts entry on top of the other entries; the layer owns it.
    void insert(QWidget* entry);
    // Takes entry off the layer at once; it is deleted when control returns to the event loop.
    static void remove(QWidget* entry);
    // Entries of kind T, bottom to top.
    template <class T> QList<T*> entries() const { return findChildren<T*>(QString(), Qt::FindDirectChildrenOnly); }

signals:
    // The layer took the window's new size; entries place themselves against it.
    void resized(const QSize& size);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    explicit OverlayLayer(QWidget* window);
    void raiseLater();

    bool m_raisePending = false;
};
