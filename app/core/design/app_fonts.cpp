#include "app/core/design/app_fonts.h"

#include <QDirIterator>
#include <QFontDatabase>

namespace {

QStringList& registered()
{
    static QStringList families;
    return families;
}

} // namespace

void AppFonts::load()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    Q_INIT_RESOURCE(assets);
    QDirIterator it(
        QStringLiteral(":/fonts"), { QStringLiteral("*.ttf") }, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const int id = QFontDatabase::addApplicationFont(path);
        if (id < 0) {
            qWarning() << "[AppFonts] cannot load" << path;
            continue;
        }
        for (const QString& family : QFontDatabase::applicationFontFamilies(id)) {
            if (!registered().contains(family))
                registered() << family;
        }
    }
}

QStringList AppFonts::families()
{
    return registered();
}
