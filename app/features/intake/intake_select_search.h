#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

// What the searchable select page lists for a query.
class IntakeSelectSearch {
public:
    using SubCategories = std::vector<std::pair<QString, QStringList>>;

    // With a category open: its sub-categories containing the query. At the top level: the
    // categories when the query is empty; otherwise the categories containing it, then every
    // sub-category containing it, in map order, not listed yet. The query is lower-cased and
    // trimmed; matching is a plain substring test on lower-cased text (accents are not folded).
    static QStringList visibleItems(const QStringList& categories, const SubCategories& subCategories,
        const std::optional<QString>& openCategory, const QString& query);
    static QStringList subCategoriesOf(const SubCategories& subCategories, const QString& category);
    static bool isCategory(const SubCategories& subCategories, const QString& name);
};
