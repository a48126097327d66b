#pragma once
// The cameras of the site's video objects, one per video object, each
// watching the device its video object is linked to.
#include "Camera.h"
#include "SnapshotCamera.h"

#include "ReferenceLists.h"

#include <QList>

#include <memory>
#include <vector>

struct TCameraSettings
{
    QString SnapshotPath = QStringLiteral("/snapshot.jpg"); // "%1": the camera number
    TSnapshotCamera::TTiming Timing;
};

class TVideoCams
{
public:
    TVideoCams() = default;
    ~TVideoCams();
    TVideoCams(const TVideoCams &) = delete;
    TVideoCams &operator=(const TVideoCams &) = delete;

    // Drops the old cameras and builds one per video object: a snapshot
    // camera where the video object has an address, else one without frames.
    // The login and passwords are those the caller filled into the objects.
    void Build(const QList<TVideoObjectData> &objects, const TCameraSettings &settings);
    // Disconnects and drops every camera.
    void Clear();

    // The cameras watching an object (the device linked to their video object).
    QList<TCamera *> CamerasOf(int object) const;
    bool IsEmpty() const { return m_cams.empty(); }

private:
    struct Entry
    {
        int Object = 0;
        std::unique_ptr<TCamera> Camera;
    };
    std::vector<Entry> m_cams;
};
