/*
 * Works out which rows a two-level searchable list shows, as a pure filter over the data passed
 * in, with no state kept between calls. visibleItems chooses the level to search and reads an open
 * category's names through subCategoriesOf, which yields an empty list for a category that has no
 * entry.
 */
#include "app/features/intake/intake_select_search.h"

QStringList IntakeSelectSearch::visibleItems(const QStringList& categories, const SubCategories& subCategories,
    const std::optional<QString>& openCategory, const QString& query)
{
    const QString needle = query.toLower().trimmed();
    const auto matches = [&needle](const QString& name) { return name.toLower().contains(needle); };
    QStringList items;
    if (openCategory) {
        for (const QString& name : subCategoriesOf(subCategories, *openCategory)) {
            if (needle.isEmpty() || matches(name))
                items.append(name);
        }
        return items;
    }
    if (needle.isEmpty())
        return categories;
    for (const QString& category : categories) {
        if (matches(category))
            items.append(category);
    }
    for (const auto& [category, names] : subCategories) {
        for (const QString& name : names) {
            // A name is listed once even if two categories hold it or it equals a category matched
            // above.
            if (matches(name) && !items.contains(name))
                items.append(name);
        }
    }
    return items;
}

QStringList IntakeSelectSearch::subCategoriesOf(const SubCategories& subCategories, const QString& category)
{
    for (const auto& [name, list] : subCategories) {
        if (name == category)
            return list;
    }
    return {};
}

// Compares exactly, case included, unlike the search.
bool IntakeSelectSearch::isCategory(const SubCategories& subCategories, const QString& name)
{
    for (const auto& [category, list] : subCategories) {
        if (category == name)
            return true;
    }
    return false;
}
