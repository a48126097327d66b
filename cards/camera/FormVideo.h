#pragma once
#include <QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMenu;
class QRubberBand;
class DataSet;

// Where the camera window's live pictures come from: the system's video
// input devices, or a fake in tests.
class TFrameSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // The devices' names, at most sixteen are offered.
    virtual QStringList Devices() const = 0;
    virtual void Start(int device) = 0;
    virtual void Stop() = 0;
signals:
    void Frame(const QImage &image);
    // A device came or went.
    void DevicesChanged();
};

// The system's cameras through Qt Multimedia.
std::unique_ptr<TFrameSource> CreateCameraSource();

// The web camera window ("Web-камера"): shows a camera's live picture,
// freezes a still frame, lets the operator draw a 3 : 4 crop frame on it and
// saves the cropped part as JPEG into the current owner's photo or a file.
class TFormVideo : public QMainWindow
{
    Q_OBJECT
public:
    // owners: the owner whose PHOTO a save fills; mayLoadPhoto: RIGHT_CPHOTO_LOAD.
    TFormVideo(std::unique_ptr<TFrameSource> source, DataSet *owners, std::function<bool()> mayLoadPhoto,
               QWidget *parent = nullptr);
    ~TFormVideo() override;

    // A device to show pictures from.
    bool isVideoExists() const;
    // The file "Сохранить как..." writes (tests answer it).
    std::function<QString()> askFile;

    // One action per device, in the source's order; refreshed at every
    // showing and whenever a device comes or goes.
    QList<QAction *> ActionDevices;
    QAction *ActionPause, *ActionSaveToCards, *ActionSaveAsFile, *ActionCloseAfterSave, *ActionStopOnClose,
        *ActionExit;
    QLabel *SnapShot;
    QRubberBand *Shape;

    void OnSelectDevice(int device);
    void RefreshDevices();
    void ActionPauseExecute();
    // Draws the crop frame from a press to a release on the still picture
    // (points of the picture as shown).
    void DrawCrop(QPoint from, QPoint to);
    // Shown pixels per pixel of the camera's picture: 1 unless the picture
    // is larger than the screen allows.
    double Scale() const { return m_scale; }
    void ActionSaveExecute(QAction *sender);

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showPicture(const QImage &image);
    void updateSaveActions();
    void loadSettings();
    void saveSettings();

    std::unique_ptr<TFrameSource> m_source;
    DataSet *m_owners;
    std::function<bool()> m_mayLoadPhoto;
    QMenu *m_deviceMenu = nullptr;
    QAction *m_devicesEnd = nullptr; // the separator after the device actions
    QImage m_live, m_still;
    double m_scale = 1.0;
    QPoint m_press, m_shapeAtPress;
    bool m_drawing = false, m_moving = false;
};
