/*
 * Shows a tab whose pop-up lists the report templates of a menu as buttons under category
 * headings. Focus or a click on the tab opens the pop-up: the host may rebuild its menu, the
 * buttons are remade if needed, and a timer then shows the window and raises its opacity step by
 * step. Losing focus, a second click, Escape or choosing a report closes it. Buttons hold copies
 * of caption and template file and no pointer to their menu item, so they do not depend on the
 * items staying alive.
 */
#include "FrameReps.h"

#include "AppState.h"
#include "CommonValues.h"
#include "TFRT.h"
#include "WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr QSize imageSize(32, 32);
const QColor borderColor(0x00, 0x40, 0x82); // $00824000
// At one step per 10 ms tick, going from 0 to 250/255 takes about 25 ticks, a quarter of a second.
constexpr double opacityStep = 10.0 / 255;
constexpr double fullOpacity = 250.0 / 255;

QString plainCaption(const QAction *item)
{
    return QString(item->text()).remove(QLatin1Char('&'));
}

// The settings key under which the report library keeps a report's settings.
QString reportKey(const QString &caption)
{
    return MakePath(AppRegKey, QStringLiteral("FRT"), caption, true, CurrentUserID);
}

} // namespace

QString TFrameReps::templateFileOf(const QAction *item) const
{
    return m_host.templateFile ? m_host.templateFile(item) : item->data().toString();
}

int MenuItemCount(const QMenu *menu)
{
    int count = 0;
    // A sub-menu counts as one item plus its contents: two reports, a separator and a sub-menu of
    // three give 2 + 1 + 1 + 3 = 7.
    for (const QAction *item : menu->actions())
        count += 1 + (item->menu() ? MenuItemCount(item->menu()) : 0);
    return count;
}

TFrameReps::TFrameReps(const TFrameRepsHost &host, QWidget *parent)
    : QFrame(parent), m_host(host), m_tab(new QTabBar(this)), m_popup(new QFrame(nullptr)), m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("FrameReps"));
    QFont bigger = font();
    bigger.setPointSizeF(bigger.pointSizeF() + 2);
    setFont(bigger);
    setMinimumWidth(MinWidth);
    setMaximumWidth(MaxWidth);

    m_tab->setObjectName(QStringLiteral("PageControlReps"));
    m_tab->setShape(QTabBar::RoundedEast);
    m_tab->setCursor(Qt::PointingHandCursor);
    QFont bold = bigger;
    bold.setBold(true);
    m_tab->setFont(bold);
    m_tab->addTab(m_host.reports->icon(), plainCaption(m_host.reports));
    m_tab->setEnabled(m_host.reports->isEnabled());
    m_tab->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tab, 0, Qt::AlignRight | Qt::AlignTop);
    // Replaces the minimum and maximum set above with one width: a hint of 20 gives 35, a hint of
    // 300 gives 235.
    setFixedWidth(qBound(MinWidth, m_tab->sizeHint().width() + 1, MaxWidth));

    m_popup->setObjectName(QStringLiteral("FormReps"));
    m_popup->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    // The focus has to stay on the tab. If the pop-up were activated on showing, the tab would get
    // FocusOut and close it at once.
    m_popup->setAttribute(Qt::WA_ShowWithoutActivating);
    // Selected by object name, so that the border is not inherited by the labels and buttons
    // inside.
    m_popup->setStyleSheet(QStringLiteral("#FormReps { border: 1px solid %1; }").arg(borderColor.name()));
    m_popup->installEventFilter(this);
    m_buttons = new QVBoxLayout(m_popup);
    m_buttons->setContentsMargins(1, 1, 1, 1);
    m_buttons->setSpacing(0);

    m_timer->setInterval(10);
    connect(m_timer, &QTimer::timeout, this, &TFrameReps::TimerTimer);
}

TFrameReps::~TFrameReps()
{
    // The pop-up is a top-level window made without a parent, so Qt does not free it with the
    // frame. Its labels and buttons go with it.
    delete m_popup;
}

QList<QToolButton *> TFrameReps::Buttons() const
{
    return m_popup->findChildren<QToolButton *>();
}

QStringList TFrameReps::Categories() const
{
    QStringList captions;
    for (const QLabel *label : m_popup->findChildren<QLabel *>())
        captions << label->text();
    return captions;
}

bool TFrameReps::eventFilter(QObject *watched, QEvent *event)
{
    // Focus opens and closes the pop-up, while a mouse press toggles it. The press is consumed
    // here, so the tab bar does not handle it as well.
    if (watched == m_tab && event->type() == QEvent::FocusIn)
        PageControlRepsEnter();
    else if (watched == m_tab && event->type() == QEvent::FocusOut)
        PageControlRepsExit();
    else if (watched == m_tab && event->type() == QEvent::MouseButtonPress) {
        m_popup->isVisible() ? PageControlRepsExit() : PageControlRepsEnter();
        return true;
    } else if (watched == m_popup && event->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        PageControlRepsExit();
    return QFrame::eventFilter(watched, event);
}

void TFrameReps::PageControlRepsEnter()
{
    // An open pop-up is left alone, so its buttons are not replaced and the fade does not start
    // over.
    if (m_popup->isVisible() || !m_tab->isEnabled())
        return;
    if ((!m_host.designReports || !m_host.designReports->isVisible()) && m_host.rebuildMenu) {
        m_host.rebuildMenu();
        // A count is never negative, so -1 forces the buttons to be remade. The count alone would
        // miss a rebuilt menu with the same number of items but other reports.
        m_builtFrom = -1;
    }
    if (MenuItemCount(m_host.reportsMenu) != m_builtFrom) {
        BeginWait();
        rebuildButtons();
        EndWait();
    }
    // Only the opacity is reset here; the first timer tick places and shows the window.
    m_opacity = 0;
    m_popup->setWindowOpacity(0);
    m_timer->start();
}

void TFrameReps::PageControlRepsExit()
{
    // The timer stops first, as a later tick would show the pop-up again.
    m_timer->stop();
    m_popup->hide();
}

void TFrameReps::rebuildButtons()
{
    // takeAt hands over the layout item, which does not own its widget, so both are deleted.
    while (QLayoutItem *item = m_buttons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QString category;
    for (QAction *item : m_host.reportsMenu->actions()) {
        if (item->isSeparator() || item == m_host.designReports)
            continue;
        // Reports lying directly in the menu go under the caption of the reports action. A heading
        // is added when the name changes from the previous item: report, sub-menu "Stock", report
        // gives three headings, the first and last alike.
        const QString name = item->menu() ? plainCaption(item) : plainCaption(m_host.reports);
        if (name != category)
            addCategory(category = name);
        const QList<QAction *> entries = item->menu() ? item->menu()->actions() : QList<QAction *>{item};
        for (QAction *entry : entries)
            if (!entry->isSeparator() && !entry->menu() && !templateFileOf(entry).isEmpty())
                addButton(entry);
    }
    describeButtons();
    m_builtFrom = MenuItemCount(m_host.reportsMenu);
}

void TFrameReps::addCategory(const QString &caption)
{
    auto *label = new QLabel(caption, m_popup);
    QFont bold = font();
    bold.setBold(true);
    label->setFont(bold);
    m_buttons->addWidget(label);
}

void TFrameReps::addButton(QAction *item)
{
    auto *button = new QToolButton(m_popup);
    button->setText(plainCaption(item));
    button->setShortcut(item->shortcut());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setProperty("templateFile", templateFileOf(item));
    button->setIconSize(imageSize);
    QFont bold = font();
    bold.setBold(true);
    button->setFont(bold);
    connect(button, &QToolButton::clicked, this, [this, button] {
        // The pop-up stays on top of other windows, so it is hidden before the report starts.
        PageControlRepsExit();
        if (m_host.runReport)
            m_host.runReport(button->text(), button->property("templateFile").toString());
    });
    m_buttons->addWidget(button);
}

// Descriptions and pictures come from the report library; without it the
// buttons show their captions alone.
void TFrameReps::describeButtons()
{
    TFRT *tools = TFRT::Instance();
    m_tab->setToolTip(tools->reportProblem()); // why the templates come without descriptions
    int widest = 0;
    for (QToolButton *button : Buttons()) {
        const QString caption = button->text(), file = button->property("templateFile").toString();
        // Measured before the library check, because the pop-up's width is needed without
        // descriptions too.
        widest = qMax(widest, button->fontMetrics().horizontalAdvance(caption));
        if (!tools->hasReports())
            continue;
        button->setToolTip(tools->GetLodrinHint(reportKey(caption), caption, file));
        const QPixmap picture(tools->GetLodrinPicture(reportKey(caption), caption, file));
        // A missing or unreadable picture file gives a null pixmap, and the button then keeps its
        // caption alone.
        if (!picture.isNull())
            button->setIcon(QIcon(picture.scaled(imageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    }
    // With the library each button is 32 + 4 = 36 high to fit the picture, otherwise just the text
    // height plus 8.
    const int buttonHeight = tools->hasReports() ? imageSize.height() + 4 : fontMetrics().height() + 8;
    for (QToolButton *button : Buttons())
        button->setFixedHeight(buttonHeight);
    // Two button heights are added for the icon and margins: a widest caption of 200 with 36-high
    // buttons gives 272.
    m_maxWidth = qMax(MinWidth, widest) + 2 * buttonHeight;
}

void TFrameReps::placePopup()
{
    const QPoint topRight = m_tab->mapToGlobal(QPoint(m_tab->width(), 0));
    // The right edge is lined up with the tab's, so a wider pop-up grows to the left over the
    // page.
    m_popup->setGeometry(topRight.x() - m_maxWidth, topRight.y(), m_maxWidth,
                         qMax(m_tab->height(), m_popup->sizeHint().height()));
}

void TFrameReps::TimerTimer()
{
    // Placed anew on each tick, so the pop-up follows the tab if it moves during the fade.
    placePopup();
    if (!m_popup->isVisible())
        m_popup->show();
    m_opacity = qMin(m_opacity + opacityStep, fullOpacity);
    // Reaching 250/255 ends the fade, and the window is then made fully opaque rather than left
    // slightly transparent.
    m_popup->setWindowOpacity(m_opacity >= fullOpacity ? 1.0 : m_opacity);
    if (m_opacity >= fullOpacity)
        m_timer->stop();
}
