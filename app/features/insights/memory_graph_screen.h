#pragma once

#include <QWidget>

class AnimationController;
class MemoryGraphController;
class QStackedLayout;
class QVBoxLayout;
class StyledText;

// What the companion remembers about the user, in four sections with the less certain memories
// folded away below; each memory can be kept, marked not accurate or hidden.
class MemoryGraphScreen : public QWidget {
    Q_OBJECT
public:
    explicit MemoryGraphScreen(QWidget* parent = nullptr);

    MemoryGraphController& controller() const { return *m_controller; }
    // Reloads from the start of the entrance, as the header's refresh button and "Retry" do.
    void reload();
    // "loading", "error", "empty" or "list".
    QString shownState() const;
    // The widths the cards get at the current width (one per row, or two).
    int columns() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void rebuildList();
    void placeBody();

    MemoryGraphController* m_controller = nullptr;
    AnimationController* m_entry = nullptr;
    double m_slide = 1.0;
    QWidget* m_holder = nullptr;
    // The empty state or the list, moved and faded by the entrance.
    QWidget* m_inner = nullptr;
    QStackedLayout* m_pages = nullptr;
    QWidget* m_loading = nullptr;
    QWidget* m_error = nullptr;
    StyledText* m_errorText = nullptr;
    QWidget* m_empty = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_listContent = nullptr;
    QVBoxLayout* m_list = nullptr;
    int m_builtColumns = 0;
    bool m_possibleShownExpanded = false;
};
