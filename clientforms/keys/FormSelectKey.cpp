/*
 * Lets the user pick a key from the shared key list in a modal window and returns its id.
 * SelectKey places the window, moves the list to the wanted key and waits for the answer; the
 * pages, when shown, narrow the same list by a filter. The window works on the program's own table
 * and not on a copy, so the destructor takes back the filter and the status text set there. The
 * table must therefore outlive the window.
 */
#include "FormSelectKey.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonNames.h"
#include "DatasetRoutines.h"
#include "FTable.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "WaitCursor.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QScreen>
#include <QTabBar>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The numbers are tab positions: the constructor adds its pages in this order, and PageFilter gets
// the tab index.
enum TKeyPage
{
    kpAll,
    kpNotIssued,
    kpIssued,
    kpWorking,
    kpToIssue
};

const QString notIssued = QStringLiteral("(PCard is Null)");
// Has an "or" at its top level, so it needs brackets before it is joined with another condition.
const QString working = QStringLiteral("(Use is Null)or((Use<>2)and(Use<>3))");

} // namespace

QString TFormSelectKey::PageFilter(int page)
{
    switch (page) {
    case kpNotIssued:
        return notIssued;
    case kpIssued:
        return QStringLiteral("(not PCard is Null)");
    case kpWorking:
        return working;
    // Narrower than the working page: a key with Use 4 passes there but not here, where 0, 1 or no
    // value is wanted. An empty StopCard counts as not stopped.
    case kpToIssue:
        return QStringLiteral("(") + notIssued + QStringLiteral(")and((Use is Null)or(Use=0)or(Use=1))and(") +
               QStringLiteral("(StopCard is Null)or(StopCard<>'T')") + QStringLiteral(")");
    // The page with all keys, and an index outside the enum, give an empty filter, which shows the
    // whole list.
    default:
        return QString();
    }
}

QPoint TFormSelectKey::KeepInside(const QRect &window, const QRect &area)
{
    QPoint at = window.topLeft();
    // bottom() is top plus height minus 1, hence the + 1 below. In an area of height 1080 from 0,
    // a window 420 high at 800 ends at 1219, past 1079, and moves up to 660.
    if (window.bottom() > area.bottom())
        at.setY(area.bottom() - window.height() + 1);
    if (window.right() > area.right())
        at.setX(area.right() - window.width() + 1);
    return at;
}

TFormSelectKey::TFormSelectKey(const Setup &setup, QWidget *parent) : QDialog(parent), m_setup(setup)
{
    setObjectName(QStringLiteral("FormSelectKey"));
    setWindowTitle(QStringLiteral("Выбор карты/ключа"));
    setWindowFlag(Qt::Tool);
    PageControlKeys = new QTabBar;
    PageControlKeys->setObjectName(QStringLiteral("PageControlKeys"));
    // The pages about owners filter on PCARD, which must be a stored field for that; where it is
    // missing or calculated, their tabs are hidden.
    const bool ownerStored = setup.keys->findField(QStringLiteral("PCARD")) &&
                             !setup.keys->findField(QStringLiteral("PCARD"))->isCalculated();
    const std::pair<const char *, const char *> pages[] = {{"Все", "Все карты"},
                                                           {"Невыданные", "Невыданные карты"},
                                                           {"Выданные", "Выданные карты"},
                                                           {"Рабочие", "Рабочие карты"},
                                                           {"Для выдачи", "Карты для выдачи (невыданные и рабочие)"}};
    for (const auto &[caption, hint] : pages) {
        const int index = PageControlKeys->addTab(QString::fromUtf8(caption));
        PageControlKeys->setTabToolTip(index, QString::fromUtf8(hint));
        // A hidden tab keeps its index, so the numbers of TKeyPage hold either way.
        PageControlKeys->setTabVisible(index, ownerStored ||
                                                  (index != kpNotIssued && index != kpIssued && index != kpToIssue));
    }
    DBGridKeys = new TDBGridEh;
    DBGridKeys->setObjectName(QStringLiteral("DBGridKeys"));
    DBGridKeys->setDataSource(setup.keys);
    // The picker shows every field of the key list: not its ids and codes.
    DBGridKeys->HideUncaptionedColumns();
    connect(DBGridKeys, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    // The status of a key in the USE column while the picker is open.
    if (Field *use = setup.keys->findField(QStringLiteral("USE")))
        use->onGetText = [this](const Field &) { return statusText(); };
    DBGridKeys->onGetCellParams = [](TDBGridEh &, TCellParams &params) {
        const int use = params.value(QStringLiteral("USE")).toInt();
        // Status 2 or 3 wins over the stop mark: such a key is grey and struck out even when
        // STOPCARD is T.
        if (use == 2 || use == 3) {
            params.fontColor = Qt::gray;
            params.font.setStrikeOut(true);
        } else if (params.value(QStringLiteral("STOPCARD")).toString() == QLatin1String("T"))
            params.fontColor = Qt::red;
    };
    auto *toolBar = new QToolBar;
    if (setup.tools)
        toolBar->addActions({setup.tools->ActionNewRec, setup.tools->ActionEditRec, setup.tools->ActionDelRec,
                             setup.tools->ActionPostRec, setup.tools->ActionCancelRec, setup.tools->ActionRefresh});
    if (setup.deskReader) {
        ActionExtReader = new QAction(QStringLiteral("Внешний считыватель..."), this);
        // Visibility and enabled state are copied once, here; a later change of the main window's
        // action does not reach this one.
        ActionExtReader->setVisible(setup.deskReader->isVisible());
        ActionExtReader->setEnabled(setup.deskReader->isEnabled());
        connect(ActionExtReader, &QAction::triggered, setup.deskReader, &QAction::trigger);
        toolBar->addAction(ActionExtReader);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(toolBar);
    layout->addWidget(PageControlKeys);
    layout->addWidget(DBGridKeys, 1);
    layout->addWidget(buttons);
    resize(560, 420);
    setMinimumSize(400, 300);
    LoadFormSettings(this, AppRegKey);
    BeginGray();
    if (setup.tools)
        setup.tools->CreateTableTools(this);
    // Connected last, as adding the first tab already makes it current and would call the handler
    // during construction.
    connect(PageControlKeys, &QTabBar::currentChanged, this, &TFormSelectKey::PageControlKeysChange);
}

TFormSelectKey::~TFormSelectKey()
{
    SaveFormSettings(this, AppRegKey);
    EndGray();
    // The callback holds a pointer to this window, while the field lives on with the table.
    if (Field *use = m_setup.keys->findField(QStringLiteral("USE")))
        use->onGetText = nullptr;
    // Other windows see the whole key list again.
    if (m_filterShown && !SameFilter(m_setup.keys, QString()))
        FilterTable(m_setup.keys, QString());
}

QString TFormSelectKey::statusText() const
{
    TFTable *keys = m_setup.keys;
    // Without an id there is no key to describe.
    if (keys->fieldByName(QStringLiteral("ID"))->isNull())
        return QString();
    QString text = GetUseKeyName(CommonLibID(), keys->fieldByName(QStringLiteral("USE"))->asInteger());
    const QString filter = keys->filter();
    // The owner part is left out under a filter on Use 4 or 5. PageFilter makes neither, so this
    // concerns a filter that was already on the list. An owner of 0 counts as not issued, like
    // null.
    if (const Field *owner = keys->findField(QStringLiteral("PCARD"));
        owner && !filter.contains(QLatin1String("(Use=4)")) && !filter.contains(QLatin1String("(Use=5)")))
        text +=
            owner->isNull() || owner->asInteger() == 0 ? QStringLiteral(", Невыданная") : QStringLiteral(", Выданная");
    if (keys->fieldByName(QStringLiteral("STOPCARD"))->asString() == QLatin1String("T"))
        text += QStringLiteral(", Стоп-карта");
    return text;
}

void TFormSelectKey::PageControlKeysChange(int page)
{
    // Without filter pages the list keeps the filter it came with, and the destructor leaves it
    // alone as well.
    if (!m_filterShown)
        return;
    TFTable *keys = m_setup.keys;
    const QString filter = PageFilter(page);
    if (SameFilter(keys, filter))
        return;
    // A pending edit is posted before the filter can take its row out of view.
    PostTable(keys);
    keys->disableControls();
    BeginWait();
    // Read before filtering, which may move the position. A list that stood at one end is put at
    // that end again; if both are true, the first row wins.
    const bool atFirst = keys->bof(), atLast = keys->eof();
    FilterTable(keys, filter);
    if (atFirst)
        keys->first();
    else if (atLast)
        keys->last();
    EndWait();
    keys->enableControls();
    if (m_setup.tools)
        m_setup.tools->EnableTableButtons();
}

int TFormSelectKey::SelectKey(QWidget *curObject, int pKey, bool showFilter)
{
    // Set before the window is shown, as the page handler and the destructor both go by it.
    m_filterShown = showFilter;
    PageControlKeys->setVisible(showFilter);
    if (curObject) {
        // The window opens with its top left corner at the bottom left corner of curObject. When
        // no screen holds that point, screenAt gives null and the area is made from the corner and
        // the window's size.
        const QPoint corner = curObject->mapToGlobal(QPoint(0, curObject->height()));
        const QScreen *screen = QGuiApplication::screenAt(corner);
        const QRect area = screen ? screen->availableGeometry() : QRect(corner, size());
        move(KeepInside(QRect(corner, frameGeometry().size()), area));
    }
    LocateRecord(m_setup.keys, QStringLiteral("ID"), pKey);
    setProperty("tag", 1);
    const bool chosen = exec() == QDialog::Accepted;
    // The answer is the list's current row at closing, which need not be pKey.
    const int result = chosen ? m_setup.keys->fieldByName(QStringLiteral("ID"))->asInteger() : 0;
    if (curObject && curObject->focusPolicy() != Qt::NoFocus)
        curObject->setFocus();
    return result;
}
