#pragma once
#include <QImage>
#include <QList>
#include <QVariant>
#include <QWidget>

#include <array>
#include <utility>

// The picture of one plan object: the current picture of its look stretched
// over the control (an icon is drawn at its own size), with the fields the
// configurator's editor and the monitor keep per object. A transparent
// bitmap leaves out the colour of its bottom-left pixel.
class TMImage : public QWidget
{
    Q_OBJECT
public:
    explicit TMImage(QWidget *owner);

    // The companion control laid over the picture (the editor's frame, the
    // monitor's container); owned by the same form, freed by its code.
    QWidget *Shape = nullptr;
    int Color = 1;    // index of the picture shown now
    int DefColor = 1; // index of the default picture
    int ImageType = 0;  // the look (OBJECTS.ID)
    int ObjectType = 0; // the object kind
    int DevType = 0;    // the bound device's type (monitor)
    int ObjectID = 0;   // the bound object (POBJECT): panel, device, zone, group ...
    bool isActive = false;
    bool doAnim = false;
    bool isDrawing = false;
    bool doUnSelect = false;
    int X = 0, Y = 0, W = 0, H = 0; // unscaled place and size in pixels
    QVariant State, StateError;
    quint32 TimeActive = 0;
    quint32 TimeoutCheck = 0;
    QString WAVFile;
    std::array<QVariant, 16> Params;
    using TConnectDevices = std::array<std::pair<int, int>, 16>; // (device id, mode); id 0 is free
    TConnectDevices ConnectDevices{}, ConnectDevicesGuard{}, ConnectDevicesUnGuard{}, ConnectDevicesAlarm{};
    bool isAlarmMode = false;
    QList<int> Objects;
    // Set from the row when the object is made: a null X (not yet placed) and
    // a null W (the picture's own size).
    bool isPlaced = true;
    bool ownSize = false;

    // The picture shown: a bitmap (stretched, transparent colour honoured)
    // or an icon (own size, never stretched).
    void setBitmap(const QImage &bitmap);
    void setIcon(const QImage &icon);
    void clearPicture();
    bool isIcon() const { return m_isIcon; }
    const QImage &picture() const { return m_picture; }
    bool isTransparent() const { return m_transparent; }
    void setTransparent(bool transparent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage shownImage() const;

    QImage m_picture;
    bool m_isIcon = false;
    bool m_transparent = false;
};
