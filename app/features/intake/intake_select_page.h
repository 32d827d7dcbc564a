#pragma once

#include "app/features/intake/intake_page_kit.h"
#include "app/features/intake/intake_select_search.h"

#include <QPointer>

#include <optional>

class QLineEdit;
class QListWidget;
class QListWidgetItem;
class TextEditingController;

// The cultural-background question: a two-level list (categories, each opening its
// sub-categories) with a search over both levels and a collapsible explanation. Picking a
// sub-category stores it as the answer and moves on; a category is never the answer.
class IntakeSelectPage : public IntakeMagentaPage {
    Q_OBJECT
public:
    IntakeSelectPage(const QString& title, const QString& infoText, const QStringList& categories,
        IntakeSelectSearch::SubCategories subCategories, TextEditingController* answer, IntakePageActions actions,
        QWidget* parent = nullptr);

    const QStringList& visibleItems() const { return m_visibleItems; }
    const std::optional<QString>& openCategory() const { return m_openCategory; }
    bool isInfoExpanded() const { return m_infoExpanded; }
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }
    // Whether the row of name shows the check mark of the current answer.
    bool isChecked(const QString& name) const;

    void tapItem(const QString& name);
    void goBackToCategories();
    void toggleInfo();

private:
    void onSearchChanged();
    void showItems();

    QStringList m_categories;
    IntakeSelectSearch::SubCategories m_subCategories;
    QPointer<TextEditingController> m_answer;
    IntakePageActions m_actions;
    QStringList m_visibleItems;
    std::optional<QString> m_openCategory;
    bool m_infoExpanded = false;
    QLineEdit* m_search = nullptr;
    QListWidget* m_list = nullptr;
    QWidget* m_backRow = nullptr;
    QWidget* m_infoText = nullptr;
    class IntakeGlyphView* m_infoChevron = nullptr;
    class AnimationController* m_infoFade = nullptr;
};
