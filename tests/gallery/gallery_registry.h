#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

// The screens the gallery can render, each built with fixture data. Each area adds its screens
// from a file of its own with GALLERY_SCREEN.
class GalleryRegistry {
public:
    struct Entry {
        QString name;
        QSize size;
        std::function<QWidget*()> create;
    };

    static GalleryRegistry& instance();

    void add(QString name, QSize size, std::function<QWidget*()> create);
    const Entry* find(const QString& name) const;
    QStringList names() const; // sorted

private:
    std::vector<Entry> m_entries;
};

struct GalleryScreenRegistration {
    GalleryScreenRegistration(const char* name, QSize size, std::function<QWidget*()> create)
    {
        GalleryRegistry::instance().add(QString::fromUtf8(name), size, std::move(create));
    }
};

#define GALLERY_CONCAT_INNER(a, b) a##b
#define GALLERY_CONCAT(a, b) GALLERY_CONCAT_INNER(a, b)
// GALLERY_SCREEN("name", QSize(w, h), [] { return new SomeScreen(...); });
// Numbered by __COUNTER__, not the line: files compiled in one batch share the numbering.
#define GALLERY_SCREEN(name, size, factory) \
    static const GalleryScreenRegistration GALLERY_CONCAT(galleryScreen_, __COUNTER__)(name, size, factory)
