/*
 * Checks that views showing a photo first paint something else, swap in the photo once it has
 * loaded, and keep their first picture when loading fails. Each view comes from a builder in one
 * table, and the test runs every builder against four addresses on a local HTTP server. The photo
 * is a single colour, so counting pixels of that colour tells whether it is on screen. The image
 * loader is shared by the whole process, so it is emptied around each row; otherwise an earlier
 * result could hide a missing request.
 */
#include "app/features/connect/party_friend_list.h"
#include "app/features/connect/party_lobby_style.h"
#include "app/features/connect/party_member_avatar.h"
#include "app/features/social/dm_chat_screen.h"
#include "app/features/social/dm_header_avatar.h"
#include "app/features/social/dm_message_list_view.h"
#include "app/features/social/friends/friend_avatar.h"
#include "app/features/social/inbox/compose_recipient_list_view.h"
#include "app/features/social/inbox/dm_inbox_list_model.h"
#include "app/features/social/inbox/dm_inbox_list_view.h"
#include "app/features/social/inbox/dm_inbox_sheet.h"
#include "app/models/dm_content.h"
#include "app/widgets/network_image_loader.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/png_response.h"
#include "tests/support/test_environment.h"
#include "tests/support/test_registration.h"
#include "tests/support/widget_test_helpers.h"

#include <QTest>

#include <functional>
#include <memory>

namespace {

// The photo every view is given: one colour no stand-in uses.
const QRgb kPhotoColour = qRgb(0, 255, 0);

QImage solidPhoto()
{
    QImage image(120, 90, QImage::Format_RGB32);
    image.fill(kPhotoColour);
    return image;
}

// The mask drops the alpha byte, so 0xFF00FF00 and 0x0000FF00 both count as the photo's green. The
// match is exact: pixels blended at a rounded edge are left out, so the count is a lower bound of
// the area covered.
int photoPixels(const QImage& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xFFFFFF) == (kPhotoColour & 0xFFFFFF) ? 1 : 0;
    }
    return count;
}

// A view built for a photo address: the widget to show, and the one whose pixels tell.
struct PhotoView {
    // The builder hands root over to the caller, who deletes it. painted is root itself or a
    // widget inside it and must not be deleted separately.
    QWidget* root = nullptr;
    QWidget* painted = nullptr;
    QSize size;
};

using PhotoViewBuilder = std::function<PhotoView(const QString& photo)>;

// The message's sender differs from the "me" passed to preview(), which puts it on the other side
// of the conversation. The instant is fixed, so the message's age is the only thing about it that
// depends on when the test runs.
DmChatScreen* mayaConversation(const QString& photo, const QString& content)
{
    DmChatScreen::Args args;
    args.channelId = QStringLiteral("ch-maya");
    args.contactName = QStringLiteral("Maya");
    args.contactAvatar = photo;
    args.channelArn = QStringLiteral("arn:aws:chime:us-east-1:1:app-instance/a/channel/ch-maya");
    DMMessage message;
    message.messageId = QStringLiteral("m1");
    message.channelId = args.channelId;
    message.senderId = QStringLiteral("partner-maya");
    message.content = content;
    message.createdAt = IsoDateTime::fromMicrosecondsSinceEpoch(1'760'000'000'000'000, IsoDateTime::Zone::Local);
    return DmChatScreen::preview(args, { message }, QStringLiteral("me"));
}

// Built once and then unchanged, so an index stored as test data still names the same view when
// the row runs. The widgets are made only when a builder is called, not when the table is.
const QList<QPair<const char*, PhotoViewBuilder>>& photoViews()
{
    static const QList<QPair<const char*, PhotoViewBuilder>> views {
        { "inbox row",
            [](const QString& photo) {
                auto* model = new DmInboxListModel;
                DmInboxRow row;
                row.title = QStringLiteral("Maya Lee");
                row.preview = QStringLiteral("See you then");
                row.avatarUrl = photo;
                model->setRows({ row });
                auto* view = new DmInboxListView(model);
                // The view needs the model in its constructor, so the model starts without a
                // parent. Giving it to the view afterwards lets it be deleted together with root.
                model->setParent(view);
                return PhotoView { view, view->viewport(), QSize(420, 200) };
            } },
        { "bubble of the other side",
            [](const QString& photo) {
                DmChatScreen* screen = mayaConversation(photo, QStringLiteral("Hey there!"));
                // A scroll area draws its content on its viewport, so the pixels are taken from
                // there while the whole screen is what gets shown.
                return PhotoView { screen, screen->listView()->viewport(), QSize(420, 700) };
            } },
        { "clip request's thumbnail",
            [](const QString& photo) {
                DMClipRequest request;
                request.clipId = QStringLiteral("c1");
                request.caption = QStringLiteral("The moment you both laughed");
                request.thumbnailUrl = photo;
                // The contact's own photo is left empty, so any pixel in the photo's colour must
                // come from the thumbnail.
                DmChatScreen* screen = mayaConversation({}, request.content());
                return PhotoView { screen, screen->listView()->viewport(), QSize(420, 700) };
            } },
        { "compose picker row",
            [](const QString& photo) {
                auto* list = new ComposeRecipientListView;
                ComposeRecipient maya;
                maya.id = QStringLiteral("partner-maya");
                maya.name = QStringLiteral("Maya");
                maya.avatar = photo;
                list->setRows({ maya }, {}, {});
                return PhotoView { list, list->viewport(), QSize(420, 200) };
            } },
        { "channel sheet",
            [](const QString& photo) {
                DMChannel channel;
                channel.channelId = QStringLiteral("ch-maya");
                channel.participants
                    = { DMParticipant { QStringLiteral("partner-maya"), QStringLiteral("Maya"), photo, true } };
                // The photo's address is given twice, in the participant and to the sheet itself.
                // Both are the same, so the test expects one request whichever the sheet uses.
                DmInboxSheet* sheet = DmInboxSheet::channelSheet(channel, false, photo);
                return PhotoView { sheet, sheet, QSize(420, 260) };
            } },
        { "party lobby member",
            [](const QString& photo) {
                auto* avatar = new PartyMemberAvatar(
                    { .label = QStringLiteral("Maya"), .pictureUrl = photo }, PartyLobbyStyle::current());
                // The avatar is rendered at the size it asks for, so the pixel count reflects its
                // natural size and not a stretched one.
                return PhotoView { avatar, avatar, avatar->sizeHint() };
            } },
        { "party invite sheet's friend",
            [](const QString& photo) {
                auto* list = new PartyFriendList(PartyLobbyStyle::current(), [](const QString&) {});
                list->setRows({ { FriendInfo { QStringLiteral("partner-maya"), QStringLiteral("Maya"), {}, photo },
                    PartyFriendList::State::invite } });
                return PhotoView { list, list, QSize(400, PartyFriendList::kRowHeight) };
            } },
        { "friend row",
            [](const QString& photo) {
                // The avatar keeps a reference to its style.
                static const FriendsStyle style = FriendsStyle::current();
                auto* avatar = new FriendAvatar(style, 48, photo, QStringLiteral("M"));
                return PhotoView { avatar, avatar, avatar->size() };
            } },
        { "conversation header",
            [](const QString& photo) {
                auto* avatar = new DmHeaderAvatar(false, photo, Qt::gray, Qt::darkGray, Qt::white);
                return PhotoView { avatar, avatar, avatar->size() };
            } },
    };
    return views;
}

} // namespace

class TestAvatarPhotos : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<TestEnvironment> m_environment;
    std::unique_ptr<FakeHttpServer> m_server;

private slots:
    // Runs before every data row, so each row has a new server whose request count starts at 0.
    void init()
    {
        m_environment = std::make_unique<TestEnvironment>();
        m_server = std::make_unique<FakeHttpServer>();
        QVERIFY(m_server->listen());
        m_server->on("GET", "/photos/maya.png", pngResponse(solidPhoto()));
        m_server->on("GET", "/photos/gone.png", FakeResponse::text("gone", 404));
        // A drawing and a picture too large to decode, both in the photo's colour and both
        // served as PNG pictures: neither is shown.
        m_server->on("GET", "/photos/drawing.png",
            FakeResponse::text(svgDrawing(QSize(120, 90), kPhotoColour), 200, "image/png"));
        // Static because init() runs for each of the 36 rows and the picture need only be encoded
        // once. Decoded at four bytes a pixel, 9000 x 9000 would take 324 million bytes, although
        // the PNG itself is a valid file.
        static const QByteArray huge = solidTrueColourPng(QSize(9000, 9000), kPhotoColour);
        m_server->on("GET", "/photos/huge.png", FakeResponse::text(huge, 200, "image/png"));
        NetworkImageLoader::instance().clear();
    }
    void cleanup()
    {
        // The loader outlives the row, so its memory is emptied before the server it loaded from
        // goes away.
        NetworkImageLoader::instance().clear();
        m_server.reset();
        m_environment.reset();
    }

    void thePhotoReplacesTheStandInWhenItArrives_data()
    {
        QTest::addColumn<int>("view");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("loads");
        // Nine views with four addresses each give 36 rows. Only the index is stored, as the
        // builder itself is looked up when the row runs.
        for (int i = 0; i < photoViews().size(); ++i) {
            QTest::addRow("%s", photoViews()[i].first) << i << "/photos/maya.png" << true;
            QTest::addRow("%s, photo fails", photoViews()[i].first) << i << "/photos/gone.png" << false;
            QTest::addRow("%s, photo is a drawing", photoViews()[i].first) << i << "/photos/drawing.png" << false;
            QTest::addRow("%s, photo of 9000x9000", photoViews()[i].first) << i << "/photos/huge.png" << false;
        }
    }
    void thePhotoReplacesTheStandInWhenItArrives()
    {
        QFETCH(int, view);
        QFETCH(QString, path);
        QFETCH(bool, loads);
        const QString photo = m_server->url(path);
        const PhotoView built = photoViews()[view].second(photo);
        // A failed QVERIFY or QCOMPARE returns from the function at once; the unique_ptr deletes
        // the view on that path too.
        const std::unique_ptr<QWidget> root(built.root);
        WidgetTest::render(built.root, built.size);
        // The stand-in at once; the photo is asked for by the first paint.
        const QImage before = built.painted->grab().toImage();
        QCOMPARE(photoPixels(before), 0);
        // The request is awaited before the loader's idle state, because an idle loader alone
        // would also fit a view that never asked for its photo.
        QVERIFY(m_server->waitForRequests(1));
        QVERIFY(WidgetTest::waitFor([] { return !NetworkImageLoader::instance().isBusy(); }));
        // Lets events still queued after loading reach the view, so that the next grab shows its
        // final state.
        QCoreApplication::processEvents();
        const QImage after = built.painted->grab().toImage();
        if (loads) {
            // Well above stray matches and well below a real photo: a round 48-pixel avatar covers
            // about 1,800 pixels at a scale of one. The message prints the count found.
            QVERIFY2(photoPixels(after) > 300, qPrintable(QString::number(photoPixels(after))));
        } else {
            QCOMPARE(photoPixels(after), 0);
            // Stricter than the colour count: a failed photo must leave the picture identical,
            // with no blank area or error mark in its place.
            QCOMPARE(after, before);
        }
        // A failed photo is not asked for again, a loaded one is painted from memory.
        built.painted->grab();
        QCOMPARE(m_server->requestCount(), 1);
    }
};

// The .moc include after this is needed because the Q_OBJECT class is declared in a .cpp file.
TALVIO_TEST_MAIN(TestAvatarPhotos)

#include "tst_avatar_photos.moc"
