/*
 * Builds one window that serves as start-up splash or as about box, and decides which by asking
 * whether a main form exists yet. The constructor registers the window as the process-wide
 * instance, reads the start switches and sets BusyWait; runStartDelay() then counts the delay down
 * and clears BusyWait. During start-up the window cannot be dragged and ignores the loss of
 * activation, while the about box closes on a key press or when another window becomes active.
 */
#include "FormLogo.h"

#include "AppLifecycle.h"
#include "AppState.h"
#include "CommandLine.h"
#include "CommonPlaces.h"
#include "CommonTexts.h"
#include "Dialogs.h"
#include "Hosting.h"
#include "Pictures.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

QPointer<TFormLogo> splash;
const QColor captionColor(0x00, 0x40, 0x82); // the system's caption blue

bool duringStartUp()
{
    return !HasMainForm();
}

} // namespace

TFormLogo *TFormLogo::instance()
{
    return splash;
}

TFormLogo::TFormLogo(QWidget *parent) : QDialog(parent, Qt::FramelessWindowHint)
{
    splash = this;
    // Closing the window also deletes it, so it has to be created with new; the destructor then
    // clears the shared pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(this);
    auto *title = new QLabel(AppTitle, this);
    title->setAlignment(Qt::AlignRight);
    QFont bigger = title->font();
    bigger.setPointSize(bigger.pointSize() * 2);
    bigger.setBold(true);
    title->setFont(bigger);
    auto *version = new QLabel(QStringLiteral("Версия: ") + GetAppVersion(), this);
    // The status line is filled only during start-up and stays empty in the about box.
    m_labelInfo = new QLabel(duringStartUp() ? GetStr(9000) : QString(), this);
    for (QLabel *label : {title, version})
        label->setStyleSheet(QStringLiteral("color: %1").arg(captionColor.name()));
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(linkLabel(QStringLiteral("для Firebird Server"), QStringLiteral("https://firebirdsql.org")));
    layout->addStretch();
    layout->addWidget(new QLabel(QStringLiteral("Техническая поддержка:"), this));
    layout->addWidget(linkLabel(InstallationSetting(QStringLiteral("Maker/Name")),
                                InstallationSetting(QStringLiteral("Maker/Site"))));
    layout->addWidget(new QLabel(InstallationSetting(QStringLiteral("Maker/Phone")), this));
    layout->addWidget(new QLabel(InstallationSetting(QStringLiteral("Maker/Rights")), this));
    layout->addWidget(m_labelInfo);
    m_buttonOk = new QPushButton(QStringLiteral("&OK"), this);
    m_buttonOk->setDefault(true);
    m_buttonOk->setVisible(!duringStartUp());
    connect(m_buttonOk, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(m_buttonOk, 0, Qt::AlignRight);
    resize(480, 320);
    BusyWait = true;
    if (duringStartUp()) {
        // -U only preselects the user at the login; who is logged in is decided there.
        ReadHostSwitch();
        // A negative delay is treated as none.
        m_startDelay = qMax(0, SwitchNumber('T'));
        // Fully transparent while the delay runs; runStartDelay() makes the window opaque again
        // after its countdown.
        if (m_startDelay > 0)
            setWindowOpacity(0);
    }
    // Opaque either way: a translucent window shows as a black rectangle
    // where no compositing manager runs.
    if (ShowsMainForm())
        loadLogo();
}

TFormLogo::~TFormLogo()
{
    // A newer window may have taken the place in the meantime, and its registration must survive
    // the end of this one.
    if (splash == this)
        splash = nullptr;
}

QLabel *TFormLogo::linkLabel(const QString &text, const QString &address)
{
    auto *label = new QLabel(this);
    // Both parts are escaped because the label reads them as HTML; without an address the text
    // stays plain and cannot be clicked.
    label->setText(address.isEmpty() ? text : QStringLiteral("<a href=\"%1\">%2</a>").arg(address.toHtmlEscaped(),
                                                                                       text.toHtmlEscaped()));
    label->setToolTip(address);
    // Only web addresses open: the address is an installation setting, not a command.
    connect(label, &QLabel::linkActivated, this, [](const QString &link) {
        const QUrl url(link);
        if (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))
            QDesktopServices::openUrl(url);
    });
    return label;
}

void TFormLogo::loadLogo()
{
    QFile file(QCoreApplication::applicationDirPath() + QStringLiteral("/Logo.dll"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const TPicture picture = LoadPicture(file, false);
    m_logo = picture.image;
    m_hasLogo = !m_logo.isNull();
}

void TFormLogo::runStartDelay()
{
    // Without a delay, or once a main form exists, the countdown is skipped and only BusyWait is
    // cleared.
    if (duringStartUp() && m_startDelay > 0 && BusyWait) {
        // Seconds are rounded up, so that the start waits the whole delay
        // (a restart asks the new process to wait exactly that long).
        const QDeadlineTimer deadline(m_startDelay);
        // Three things end the wait: the program terminating, BusyWait cleared from elsewhere, or
        // the deadline.
        while (!IsTerminating() && BusyWait && !deadline.hasExpired()) {
            // With 4001 ms left this gives 5, with 4000 ms it gives 4, and the last millisecond
            // still shows 1.
            const qint64 remaining = (deadline.remainingTime() + 999) / 1000;
            m_labelInfo->setText(FormatStr(9253, {remaining}));
            setWindowTitle(AppTitle + QStringLiteral(" - ") + m_labelInfo->text());
            Delay(100);
        }
        // Undoes what the countdown changed, and repaints at once so that the splash is visible
        // before the start goes on.
        setWindowTitle(AppTitle);
        m_labelInfo->setText(GetStr(9000));
        setWindowOpacity(1);
        repaint();
    }
    BusyWait = false;
}

void TFormLogo::keyPressEvent(QKeyEvent *event)
{
    // As an about box it closes on whichever key arrives here; during start-up Escape alone acts,
    // and it ends the program.
    if (!duringStartUp())
        close();
    else if (event->key() == Qt::Key_Escape)
        TerminateApp();
}

void TFormLogo::changeEvent(QEvent *event)
{
    // The base class handles the change first, because close() may lead to the deletion of this
    // window.
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && !duringStartUp())
        close();
}

void TFormLogo::mousePressEvent(QMouseEvent *event)
{
    // Keeps the grip point relative to the frame: a press at (510, 320) on a window at (500, 300)
    // stores (10, 20), and moving the mouse to (530, 330) puts the window at (520, 310).
    m_dragFrom = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TFormLogo::mouseMoveEvent(QMouseEvent *event)
{
    if (!duringStartUp() && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragFrom);
}

void TFormLogo::paintEvent(QPaintEvent *)
{
    if (!m_hasLogo)
        return;
    QPainter painter(this);
    // The picture is stretched to the whole window, whatever its proportions; the labels are child
    // widgets and appear over it.
    painter.drawImage(rect(), m_logo);
}
