#pragma once

#include "tools/fake-backend/cognito_area.h"
#include "tools/fake-backend/fake_backend.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// Photos taken together during a call: POST /video/photo/upload-url {"room_id","format":"png"}
// answers a PUT address on this server (as a storage bucket's pre-signed address would be) and a
// photo id; the PNG is put there with "Content-Type: image/png"; POST /video/photo/save files the
// uploaded photo under its room. A photo is saved once, only by the user who asked for it.
class PhotoArea : public FakeBackendArea {
public:
    using Json = nlohmann::ordered_json;

    struct Photo {
        QString photoId;
        QString userId;
        QString partnerUserId;
        QByteArray png;
    };

    void install(FakeBackend& backend) override;

    // The saved photos of a room, in the order they were saved.
    QList<Photo> photosIn(const QString& roomId) const { return m_rooms.value(roomId); }

private:
    using Identity = CognitoArea::Identity;

    struct Pending {
        QString userId;
        QString roomId;
        QByteArray png;
        bool received = false;
    };

    FakeResponse uploadUrl(const RecordedRequest& request, const Identity& who);
    FakeResponse put(const RecordedRequest& request);
    FakeResponse save(const RecordedRequest& request, const Identity& who);

    FakeBackend* m_backend = nullptr;
    QHash<QString, Pending> m_pending; // photo id → upload
    QHash<QString, QList<Photo>> m_rooms;
};
