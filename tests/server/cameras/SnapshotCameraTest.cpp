// The HTTP snapshot camera against a local camera service, and the set of
// cameras built from the video objects.
#include "SnapshotCamera.h"
#include "SnapshotServer.h"
#include "VideoCams.h"
#include "WaitUntil.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// The array starts with stale text, so an empty result proves that GetStopCadr cleared it and did
// not merely leave it untouched.
QByteArray stillFrame(TCamera &camera)
{
    QByteArray stream("left over");
    camera.GetStopCadr(stream);
    return stream;
}

// Short timings keep the waits brief: a picture outlives its frameLifeMs within a test, and
// fetches repeat quickly.
constexpr TSnapshotCamera::TTiming quick{50, 500, 400};

class SnapshotCameraTest : public ::testing::Test
{
protected:
    // Made anew for each test, so paths and refusedLogins start empty. It lives in the test's
    // thread and answers only while the event loop runs.
    SnapshotServer service;
};

} // namespace

TEST_F(SnapshotCameraTest, GivesTheNewestPictureOfTheCameraAsked)
{
    // The %1 in the path takes the camera number given to Play, so Play(3, -1) asks for
    // /snap.jpg?cam=3.
    TSnapshotCamera camera(QStringLiteral("/snap.jpg?cam=%1"), quick);
    ASSERT_TRUE(camera.Init(QStringLiteral("127.0.0.1"), QString(), QString(), QString(), service.port(), 0));
    EXPECT_TRUE(stillFrame(camera).isEmpty()) << "nothing before it plays";
    camera.Play(3, -1);
    ASSERT_TRUE(waitUntil([&] { return !stillFrame(camera).isEmpty(); }));
    EXPECT_EQ(stillFrame(camera), SnapshotServer::picture('A'));
    EXPECT_EQ(service.paths.value(0), QStringLiteral("/snap.jpg?cam=3"));

    // The service reads body at each request, so B can only arrive through a later fetch, made
    // without another Play.
    service.body = SnapshotServer::picture('B');
    EXPECT_TRUE(waitUntil([&] { return stillFrame(camera) == SnapshotServer::picture('B'); }));
    camera.Stop(3, -1);
    EXPECT_TRUE(stillFrame(camera).isEmpty()) << "a stopped camera has no frame of now";
}

TEST_F(SnapshotCameraTest, LogsInWithTheConfiguredCredentials)
{
    service.login = QStringLiteral("viewer");
    service.password = QStringLiteral("s3cret");
    TSnapshotCamera right(QStringLiteral("/snapshot.jpg"), quick);
    right.Init(QStringLiteral("127.0.0.1"), QStringLiteral("viewer"), QStringLiteral("s3cret"), QString(),
               service.port(), 0);
    right.Play(1, -1);
    EXPECT_TRUE(waitUntil([&] { return !stillFrame(right).isEmpty(); }));
    right.Stop(1, -1);

    TSnapshotCamera wrong(QStringLiteral("/snapshot.jpg"), quick);
    wrong.Init(QStringLiteral("127.0.0.1"), QStringLiteral("viewer"), QStringLiteral("guess"), QString(),
               service.port(), 0);
    wrong.Play(1, -1);
    // Only requests that carried credentials count as refused, so the wrong password has been sent
    // and rejected twice before the frame is checked.
    ASSERT_TRUE(waitUntil([&] { return service.refusedLogins >= 2; }));
    EXPECT_TRUE(stillFrame(wrong).isEmpty());
    EXPECT_LE(service.refusedLogins, int(service.paths.size())) << "one try per fetch, no login loop";
}

// A camera that hangs or sends no picture gives no frame, and asking for
// one never waits.
TEST_F(SnapshotCameraTest, ACameraThatFailsGivesNoFrame)
{
    TSnapshotCamera camera(QStringLiteral("/snapshot.jpg"), quick);
    camera.Init(QStringLiteral("127.0.0.1"), QString(), QString(), QString(), service.port(), 0);
    camera.Play(1, -1);
    ASSERT_TRUE(waitUntil([&] { return !stillFrame(camera).isEmpty(); }));

    // A frame was seen just before, so the empty one awaited here comes from its ageing and not
    // from a camera that never worked.
    service.hang = true;
    EXPECT_TRUE(waitUntil([&] { return stillFrame(camera).isEmpty(); })) << "the last picture grows too old";

    service.hang = false;
    service.body = "<html>not a picture</html>";
    // Sleeping past the frame life rules out an earlier picture as the source of a frame below.
    QThread::msleep(quick.frameLifeMs);
    const int asked = int(service.paths.size());
    // Hung requests are not added to paths, so the count grows by answered ones only. From 4 it
    // must reach 7, which gives the bad body several chances to be taken for a picture.
    ASSERT_TRUE(waitUntil([&] { return int(service.paths.size()) > asked + 2; }));
    EXPECT_TRUE(stillFrame(camera).isEmpty());
}

TEST_F(SnapshotCameraTest, TheUrlIsBuiltFromAddressPortAndPath)
{
    // Port 0 leaves the port out of the URL, blanks around the address are dropped, and an empty
    // address gives an empty URL even with a port set.
    const struct { const char *ip; int port; const char *url; } cases[] = {
        {"10.0.0.7", 0, "http://10.0.0.7/snapshot.jpg"},
        {"10.0.0.7", 8080, "http://10.0.0.7:8080/snapshot.jpg"},
        {" cam-7.local ", 0, "http://cam-7.local/snapshot.jpg"},
        {"", 80, ""},
    };
    for (const auto &c : cases) {
        TSnapshotCamera camera(QStringLiteral("/snapshot.jpg"), quick);
        camera.Init(QString::fromLatin1(c.ip), QString(), QString(), QString(), c.port, 0);
        EXPECT_EQ(camera.SnapshotUrl().toString(), QString::fromLatin1(c.url)) << c.ip;
    }
}

TEST_F(SnapshotCameraTest, VideoObjectsBecomeCamerasOfTheirLinkedDevices)
{
    // PanelPar9 carries the port and Addr the camera number, so this object fetches /cam2.jpg from
    // the service.
    TVideoObjectData withAddress;
    withAddress.ID = 300;
    withAddress.PCDevice = 100;
    withAddress.IPAddr = QStringLiteral("127.0.0.1");
    withAddress.PanelPar9 = service.port();
    withAddress.Addr = 2;
    TVideoObjectData withoutAddress = withAddress;
    withoutAddress.ID = 301;
    withoutAddress.IPAddr = QStringLiteral("0.0.0.0");
    TVideoObjectData elsewhere = withAddress;
    elsewhere.ID = 302;
    elsewhere.PCDevice = 105;

    TVideoCams cams;
    cams.Build({withAddress, withoutAddress, elsewhere}, {QStringLiteral("/cam%1.jpg"), quick});
    const QList<TCamera *> watching = cams.CamerasOf(100);
    ASSERT_EQ(watching.size(), 2);
    EXPECT_EQ(cams.CamerasOf(105).size(), 1);
    EXPECT_TRUE(cams.CamerasOf(0).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return !stillFrame(*watching[0]).isEmpty(); })) << "built cameras play";
    EXPECT_TRUE(service.paths.contains(QStringLiteral("/cam2.jpg")));
    EXPECT_TRUE(stillFrame(*watching[1]).isEmpty()) << "no address: a camera without frames";

    cams.Clear();
    EXPECT_TRUE(cams.IsEmpty());
}
