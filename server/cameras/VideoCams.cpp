/*
 * Owns one camera per video object and finds them again by the device each one watches; the
 * pointers handed out stay valid only until the next Build or Clear.
 */
#include "VideoCams.h"

#include "NoneCamera.h"

namespace {

bool hasAddress(const TVideoObjectData &video)
{
    return !video.IPAddr.isEmpty() && video.IPAddr != QLatin1String("0.0.0.0");
}

} // namespace

TVideoCams::~TVideoCams()
{
    Clear();
}

void TVideoCams::Build(const QList<TVideoObjectData> &objects, const TCameraSettings &settings)
{
    Clear();
    for (const TVideoObjectData &video : objects) {
        std::unique_ptr<TCamera> camera;
        if (hasAddress(video))
            camera = std::make_unique<TSnapshotCamera>(settings.SnapshotPath, settings.Timing);
        else
            camera = std::make_unique<TNoneCamera>();
        camera->Init(video.IPAddr, video.Login, video.Password, video.ArchPassword, video.PanelPar9, video.Par1);
        camera->Play(video.Addr, -1);
        m_cams.push_back({video.PCDevice, std::move(camera)});
    }
}

void TVideoCams::Clear()
{
    // Each camera is disconnected before the first of them is destroyed.
    for (Entry &entry : m_cams)
        entry.Camera->Disconnect();
    m_cams.clear();
}

QList<TCamera *> TVideoCams::CamerasOf(int object) const
{
    QList<TCamera *> cameras;
    // Object 0 matches nothing, even when an entry holds 0 as its device.
    for (const Entry &entry : m_cams)
        if (entry.Object == object && object != 0)
            cameras.append(entry.Camera.get());
    return cameras;
}
