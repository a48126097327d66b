/*
 * Shows the live picture of a camera, freezes a frame, lets the operator frame a portrait on it
 * and saves that part as JPEG to the owner's record or to a file. Frames arrive from the source
 * into m_live; pausing copies the latest to m_still, and the crop is cut from that copy. The
 * checked state of ActionPause is the paused state that drawing, saving and closing all consult.
 * showPicture records in m_scale how far the picture was reduced, and saving uses it to get back
 * to camera pixels. Closing only hides the window, so the settings are stored in the destructor.
 */
#include "FormVideo.h"

#include "AppState.h"
#include "Clock.h"
#include "DataSet.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "Field.h"
#include "FormSettings.h"
#include "Reg.h"
#include "camera/PhotoCrop.h"

#include <QAction>
#include <QCamera>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLayout>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRubberBand>
#include <QScreen>
#include <QToolBar>
#include <QVideoFrame>
#include <QVideoSink>

namespace {

constexpr int maxDevices = 16;

// The rectangle a drag spans, from the press point to the pointer.
QRect spanned(QPoint from, QPoint to)
{
    // Works for a drag in any direction: from (200,150) to (50,100) gives left 50, top 100, width
    // 150 and height 50.
    return {QPoint(qMin(from.x(), to.x()), qMin(from.y(), to.y())), QSize(qAbs(to.x() - from.x()), qAbs(to.y() - from.y()))};
}

// Feeds camera frames to the window as images. The session passes the camera's output to m_sink,
// and each new video frame is converted and emitted as Frame. The m_devices object is kept for its
// change signal, while the device list itself comes from a static call.
class TCameraSource : public TFrameSource
{
public:
    TCameraSource()
    {
        m_session.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this,
                [this](const QVideoFrame &frame) { emit Frame(frame.toImage()); });
        connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &TFrameSource::DevicesChanged);
    }
    QStringList Devices() const override
    {
        QStringList names;
        for (const QCameraDevice &device : QMediaDevices::videoInputs())
            names << device.description();
        return names;
    }
    void Start(int device) override
    {
        const QList<QCameraDevice> devices = QMediaDevices::videoInputs();
        // The list is read afresh, so an index taken from an older menu may no longer exist; it is
        // then ignored.
        if (device < 0 || device >= devices.size())
            return;
        // Each start makes a new camera, and the assignment destroys the previous one. The session
        // gets a bare pointer and does not own it.
        m_camera = std::make_unique<QCamera>(devices[device]);
        m_session.setCamera(m_camera.get());
        m_camera->start();
    }
    void Stop() override
    {
        if (m_camera)
            m_camera->stop();
    }

private:
    QMediaDevices m_devices;
    QMediaCaptureSession m_session;
    QVideoSink m_sink;
    // Declared last so that it is destroyed first, while the session it is attached to still
    // exists.
    std::unique_ptr<QCamera> m_camera;
};

} // namespace

std::unique_ptr<TFrameSource> CreateCameraSource()
{
    return std::make_unique<TCameraSource>();
}

TFormVideo::TFormVideo(std::unique_ptr<TFrameSource> source, DataSet *owners, std::function<bool()> mayLoadPhoto,
                       QWidget *parent)
    : QMainWindow(parent, Qt::Window), m_source(std::move(source)), m_owners(owners),
      m_mayLoadPhoto(std::move(mayLoadPhoto))
{
    setObjectName(QStringLiteral("FormVideo"));
    setWindowTitle(QStringLiteral("Web-камера"));
    QMenu *menu = menuBar()->addMenu(QStringLiteral("&Видеоустройство"));
    m_deviceMenu = menu;
    // Device entries are inserted before this separator, so it has to exist before the first
    // RefreshDevices.
    m_devicesEnd = menu->addSeparator();
    RefreshDevices();
    connect(m_source.get(), &TFrameSource::DevicesChanged, this, &TFormVideo::RefreshDevices);
    ActionPause = menu->addAction(QStringLiteral("Стоп-кадр"), QKeySequence(QStringLiteral("Ctrl+A")), this,
                                  &TFormVideo::ActionPauseExecute);
    // A checkable action has already switched its state when triggered is emitted, so
    // ActionPauseExecute reads the new state.
    ActionPause->setCheckable(true);
    ActionSaveToCards = menu->addAction(QStringLiteral("Сохранить"), QKeySequence(QStringLiteral("Ctrl+S")), this,
                                        [this] { ActionSaveExecute(ActionSaveToCards); });
    ActionSaveToCards->setToolTip(QStringLiteral("Сохранить изображение"));
    ActionSaveAsFile = menu->addAction(QStringLiteral("Сохранить как..."), this,
                                       [this] { ActionSaveExecute(ActionSaveAsFile); });
    ActionSaveAsFile->setToolTip(QStringLiteral("Сохранить изображение в файл"));
    ActionCloseAfterSave = menu->addAction(QStringLiteral("Закрывать после сохранения"));
    ActionStopOnClose = menu->addAction(QStringLiteral("Останавливать при закрытии"));
    for (QAction *option : {ActionCloseAfterSave, ActionStopOnClose})
        option->setCheckable(true);
    menu->addSeparator();
    ActionExit = menu->addAction(QStringLiteral("Закрыть"), this, &QWidget::close);
    QToolBar *bar = addToolBar(QStringLiteral("Web-камера"));
    bar->addActions({ActionPause, ActionSaveToCards, ActionSaveAsFile});

    SnapShot = new QLabel;
    SnapShot->setObjectName(QStringLiteral("SnapShot"));
    SnapShot->setFixedSize(320, 240);
    SnapShot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SnapShot->setStyleSheet(QStringLiteral("background: black"));
    // Mouse events on the label reach eventFilter this way, with no label class of its own.
    SnapShot->installEventFilter(this);
    // As a child of the label, the crop frame has the same coordinates as the label's mouse
    // positions.
    Shape = new QRubberBand(QRubberBand::Rectangle, SnapShot);
    Shape->setGeometry(QRect()); // no crop frame until one is drawn
    setCentralWidget(SnapShot);
    connect(m_source.get(), &TFrameSource::Frame, this, [this](const QImage &image) {
        // The newest frame is kept even while paused; only showing it is held back, so the frozen
        // picture stays in view.
        m_live = image;
        if (!ActionPause->isChecked())
            showPicture(image);
    });
    updateSaveActions();
    // The window is as large as its picture: only its place is kept.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Settings are loaded last because they set actions and the crop frame created above.
    LoadFormSettings(this, AppRegKey);
    loadSettings();
}

TFormVideo::~TFormVideo()
{
    // The actions and the crop frame are read here, while the child widgets still exist.
    SaveFormSettings(this, AppRegKey);
    saveSettings();
    m_source->Stop();
}

namespace {

const QString settingsName = QStringLiteral("FormVideo");

// Keys are named from the root: an open key never makes them relative.
QString ownSettingsKey()
{
    return QLatin1Char('\\') + RootRegKey + settingsName + QLatin1Char('\\') + QString::number(CurrentUserID);
}

} // namespace

// The options and the crop frame are the operator's, kept under the maker's
// root per user; a user without them yet takes the program's own.
void TFormVideo::loadSettings()
{
    TReg reg;
    const QString own = ownSettingsKey();
    const QString program = QLatin1Char('\\') + AppRegKey + QLatin1Char('\\') + settingsName;
    // Leaves the key open as a side effect: the reads after a successful test take their values
    // from the key tested last. The operator's own key is tried first, and the program's only when
    // that one lacks the value.
    const auto keyWith = [&reg](const QString &key, const QString &value) {
        return reg.OpenKeyReadOnly(key) && reg.ValueExists(value);
    };
    try {
        if (keyWith(own, QStringLiteral("CloseAfterSave")) || keyWith(program, QStringLiteral("CloseAfterSave"))) {
            ActionCloseAfterSave->setChecked(reg.ReadBool(QStringLiteral("CloseAfterSave")));
            if (reg.ValueExists(QStringLiteral("StopOnClose")))
                ActionStopOnClose->setChecked(reg.ReadBool(QStringLiteral("StopOnClose")));
        }
        const QString snapShot = QStringLiteral("\\SnapShot");
        // Left stands for the whole frame: when it is present the other three are read from the
        // same key, so the two keys are never mixed.
        if (keyWith(own + snapShot, QStringLiteral("Left")) || keyWith(program + snapShot, QStringLiteral("Left")))
            Shape->setGeometry(reg.ReadInteger(QStringLiteral("Left")), reg.ReadInteger(QStringLiteral("Top")),
                               reg.ReadInteger(QStringLiteral("Width")), reg.ReadInteger(QStringLiteral("Height")));
    } catch (const ERegistryException &) {
        // A damaged value keeps the defaults.
    }
}

void TFormVideo::saveSettings()
{
    TReg reg;
    const QString own = ownSettingsKey();
    if (!reg.OpenKey(own, true))
        return;
    reg.WriteBool(QStringLiteral("CloseAfterSave"), ActionCloseAfterSave->isChecked());
    reg.WriteBool(QStringLiteral("StopOnClose"), ActionStopOnClose->isChecked());
    if (!reg.OpenKey(own + QStringLiteral("\\SnapShot"), true))
        return;
    const QRect crop = Shape->geometry();
    reg.WriteInteger(QStringLiteral("Left"), crop.left());
    reg.WriteInteger(QStringLiteral("Top"), crop.top());
    reg.WriteInteger(QStringLiteral("Height"), crop.height());
    reg.WriteInteger(QStringLiteral("Width"), crop.width());
}

bool TFormVideo::isVideoExists() const
{
    return !ActionDevices.isEmpty();
}

// The devices as the source lists them now; the one shown stays chosen
// while it is still there.
void TFormVideo::RefreshDevices()
{
    const QStringList devices = m_source->Devices().mid(0, maxDevices);
    QStringList shown;
    for (const QAction *action : std::as_const(ActionDevices))
        shown << action->text();
    // An unchanged list keeps its actions, and with them the check mark and the running camera.
    if (shown == devices)
        return;
    // The choice is remembered by name because a device's index can shift when another one is
    // plugged in or removed.
    QString chosen;
    for (const QAction *action : std::as_const(ActionDevices))
        if (action->isChecked())
            chosen = action->text();
    // Deleting an action also takes it out of the menu.
    qDeleteAll(ActionDevices);
    ActionDevices.clear();
    for (int i = 0; i < devices.size(); ++i) {
        auto *action = new QAction(devices[i], this);
        action->setCheckable(true);
        action->setChecked(devices[i] == chosen);
        // The index is the position in the source's list, which is what Start expects; cutting the
        // list at maxDevices does not shift it.
        connect(action, &QAction::triggered, this, [this, i] { OnSelectDevice(i); });
        m_deviceMenu->insertAction(m_devicesEnd, action);
        ActionDevices << action;
    }
    // The chosen device is gone, so its camera is stopped. No entry is checked after this, and the
    // next showEvent picks the first device.
    if (!chosen.isEmpty() && !devices.contains(chosen))
        m_source->Stop();
}

// The panel takes the picture's size, scaled down to what the screen
// leaves room for, so that the whole picture is always seen.
void TFormVideo::showPicture(const QImage &image)
{
    QSize room(1600, 1000);
    if (const QScreen *where = screen())
        room = where->availableGeometry().size() * 0.8;
    // Bounding the room by the image's own size means a picture is never enlarged. With 1920x1080
    // available the room is 1536x864: a 1920x1080 frame is shown at 1536x864 with m_scale 0.8,
    // while 640x480 stays as it is with m_scale 1.
    const QSize size = image.size().scaled(room.boundedTo(image.size()), Qt::KeepAspectRatio);
    // An empty image gives 1.0, which avoids a division by zero here and again when saving divides
    // by m_scale.
    m_scale = image.width() > 0 ? double(size.width()) / image.width() : 1.0;
    if (SnapShot->size() != size)
        SnapShot->setFixedSize(size);
    SnapShot->setPixmap(QPixmap::fromImage(size == image.size()
                                               ? image
                                               : image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void TFormVideo::OnSelectDevice(int device)
{
    // Makes the entries exclusive. It also restores the mark when the operator clicks the device
    // already chosen, since that click has just cleared it.
    for (int i = 0; i < ActionDevices.size(); ++i)
        ActionDevices[i]->setChecked(i == device);
    if (device < 0 || device >= ActionDevices.size())
        return;
    setWindowTitle(QStringLiteral("Видеоустройство - ") + ActionDevices[device]->text());
    // The running camera is stopped before another starts.
    m_source->Stop();
    m_source->Start(device);
}

void TFormVideo::ActionPauseExecute()
{
    // Pausing before a frame has arrived has nothing to freeze, so it falls to the other branch,
    // which clears the check mark again. That branch also ends a pause: the still is dropped and
    // the next live frame replaces the picture.
    if (ActionPause->isChecked() && !m_live.isNull()) {
        m_still = m_live;
        showPicture(m_still);
        // The last crop frame (also a kept one) is offered again.
        Shape->setVisible(!Shape->geometry().isEmpty());
    } else {
        ActionPause->setChecked(false);
        m_still = QImage();
        Shape->hide();
    }
    updateSaveActions();
}

void TFormVideo::updateSaveActions()
{
    const bool still = ActionPause->isChecked();
    // Saving to the card needs a still, an owners dataset and permission; with no permission
    // function set, it counts as given. The function is asked anew on each call, so a change of
    // rights shows at the next pause.
    ActionSaveToCards->setEnabled(still && m_owners && (!m_mayLoadPhoto || m_mayLoadPhoto()));
    ActionSaveAsFile->setEnabled(still);
}

void TFormVideo::DrawCrop(QPoint from, QPoint to)
{
    const QRect drawn = spanned(from, to);
    // Only the drag's height counts: the width follows from PortraitWidth, and the left and top
    // edges stay where the drag put them.
    Shape->setGeometry(drawn.left(), drawn.top(), PortraitWidth(drawn.height()), drawn.height());
    Shape->show();
}

void TFormVideo::ActionSaveExecute(QAction *sender)
{
    if (!ActionPause->isChecked() || m_still.isNull())
        return;
    // The frame is drawn on the picture as shown; the photo takes the camera's own pixels.
    const QRect shown = Shape->isVisible() ? Shape->geometry() : QRect();
    // Dividing by the scale turns label pixels into camera pixels. At m_scale 0.8 a frame at
    // (80,40) of 240x320 becomes (100,50) of 300x400.
    const QRect inPicture(qRound(shown.x() / m_scale), qRound(shown.y() / m_scale), qRound(shown.width() / m_scale),
                          qRound(shown.height() / m_scale));
    const QRect crop = ClipCrop(inPicture, m_still.size());
    // A hidden crop frame arrives here as an empty rectangle and leads to the same message.
    if (crop.width() == 0 || crop.height() == 0) {
        ShowMessageDlg(QStringLiteral("Выделите область изображения!"), QMessageBox::Critical, QMessageBox::Ok);
        return;
    }
    QString file;
    if (sender == ActionSaveAsFile) {
        file = askFile ? askFile()
                       : QFileDialog::getSaveFileName(this, QString(), QString(),
                                                      QStringLiteral("JPEG Image File (*.jpg)"));
        // Cancelling the dialog leaves everything as it was, and the window stays open.
        if (file.isEmpty())
            return;
    }
    const QByteArray jpeg = CropToJpeg(m_still, crop).value_or(QByteArray());
    if (sender == ActionSaveAsFile) {
        QFile out(file);
        // A write shorter than the data counts as a failure, as does a file that cannot be opened.
        if (!out.open(QIODevice::WriteOnly) || out.write(jpeg) != jpeg.size())
            ShowMessageDlg(QStringLiteral("Не удалось записать файл %1.").arg(file), QMessageBox::Critical,
                           QMessageBox::Ok);
    } else {
        // m_owners may be null in this window; ActionSaveToCards is enabled only when it is set.
        StoreOwnerPhoto(*m_owners, jpeg);
    }
    if (ActionCloseAfterSave->isChecked())
        close();
}

void TFormVideo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    RefreshDevices();
    // A device is started only when none is marked, so a camera left running while the window was
    // hidden is not restarted.
    if (!ActionDevices.isEmpty() && std::none_of(ActionDevices.begin(), ActionDevices.end(),
                                                 [](QAction *a) { return a->isChecked(); }))
        OnSelectDevice(0);
    // Closing left the picture frozen; clearing the mark and running the handler brings the live
    // view back.
    if (ActionPause->isChecked()) {
        ActionPause->setChecked(false);
        ActionPauseExecute();
    }
}

// Closing freezes the picture, and stops the camera when asked to; the window is only hidden.
void TFormVideo::closeEvent(QCloseEvent *event)
{
    if (!ActionPause->isChecked()) {
        // setChecked does not emit triggered, so the handler has to be called by hand.
        ActionPause->setChecked(true);
        ActionPauseExecute();
    }
    if (ActionStopOnClose->isChecked()) {
        m_source->Stop();
        // Without the marks the next showEvent sees no chosen device and starts the first one; if
        // they stayed, the stopped camera would not be started again.
        for (QAction *device : ActionDevices)
            device->setChecked(false);
    }
    hide();
    // Ignoring the event keeps Qt from closing the window itself, so the object and its crop frame
    // are there for the next showing.
    event->ignore();
}

bool TFormVideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == SnapShot && ActionPause->isChecked()) {
        // The cast comes before the event type is known, so the pointer may be used only after a
        // test for a mouse event.
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A press inside the crop frame moves it; elsewhere it draws a new one.
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton) {
            m_press = mouse->pos();
            m_moving = Shape->isVisible() && Shape->geometry().contains(m_press);
            m_drawing = !m_moving;
            m_shapeAtPress = Shape->pos();
        } else if (event->type() == QEvent::MouseMove && m_moving) {
            // Keeps the grip point under the pointer: a frame at (100,80) pressed at (120,90) and
            // dragged to (150,100) moves to (130,90).
            Shape->move(m_shapeAtPress + mouse->pos() - m_press);
        } else if (event->type() == QEvent::MouseMove && m_drawing) {
            // During the drag the frame follows the pointer freely; DrawCrop sets the portrait
            // width on release.
            Shape->setGeometry(spanned(m_press, mouse->pos()));
            Shape->show();
        } else if (event->type() == QEvent::MouseButtonRelease && m_moving) {
            m_moving = false;
        } else if (event->type() == QEvent::MouseButtonRelease && m_drawing) {
            m_drawing = false;
            DrawCrop(m_press, mouse->pos());
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
