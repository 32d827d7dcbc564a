#pragma once

#include "tools/fake-backend/fake_backend.h"

#include <QByteArray>
#include <QCache>
#include <QImage>
#include <QString>

// GET /media/partners/{user id}.png: the profile photo of a made-up person (a user id starting
// "partner-"), drawn on request: a head and shoulders over a backdrop, with a face, hair and
// clothes of their own, the same picture for the same person and a different one for each.
class PeoplePhotoArea : public FakeBackendArea {
public:
    static constexpr int kWidth = 480;
    static constexpr int kHeight = 640;

    void install(FakeBackend& backend) override;

    // Made-up people have photos; nobody else gets one from here.
    static bool hasPhoto(const QString& userId);
    // The photo's address on backend; empty for someone without one.
    static QString photoUrl(const FakeBackend& backend, const QString& userId);
    static QString photoPath(const QString& userId);
    static QImage drawPortrait(const QString& userId);
    // The photo as an answer: a PNG.
    static FakeResponse portrait(const QString& userId);

private:
    QCache<QString, QByteArray> m_pngs { 64 };
};
