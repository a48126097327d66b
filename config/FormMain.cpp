#include "FormMain.h"

#include "AppState.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "CommonValues.h"
#include "ConfigRights.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "InitApplication.h"
#include "ProgramState.h"
#include "TDBGridEh.h"

#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

enum PageTag { pageConfig = 0, pageHard = 1, pagePlans = 2 };

QAction *makeAction(QObject *parent, const QString &caption, int tag)
{
    auto *action = new QAction(caption, parent);
    action->setCheckable(tag >= 0);
    action->setData(tag);
    return action;
}

} // namespace

TFormMain::TFormMain(TDM &dm, QWidget *statusControl)
    : m_dm(dm), m_tables(new TDMTables(dm, this)), m_rights(&dm.Database)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(QStringLiteral("Конфигуратор"));
    ActionConfig = makeAction(this, QStringLiteral("Конфигурация"), pageConfig);
    ActionHard = makeAction(this, QStringLiteral("Аппаратура"), pageHard);
    ActionPlans = makeAction(this, QStringLiteral("Планы"), pagePlans);
    ActionWriteConfig = makeAction(this, QStringLiteral("Записать конфигурацию"), -1);
    ActionReadConfig = makeAction(this, QStringLiteral("Считать конфигурацию"), -1);
    ActionActiveUsers = makeAction(this, QStringLiteral("Активные пользователи..."), -1);
    ActionExit = makeAction(this, QStringLiteral("Вы&ход"), -1);
    for (QAction *page : {ActionConfig, ActionHard, ActionPlans})
        connect(page, &QAction::triggered, this, [this, page] { ActionPagesExecute(page); });
    connect(ActionExit, &QAction::triggered, this, &QWidget::close);

    QMenu *file = menuBar()->addMenu(GetStr(2000));
    file->addActions({ActionHard, ActionConfig, ActionPlans});
    file->addSeparator();
    file->addActions({ActionWriteConfig, ActionReadConfig, ActionActiveUsers});
    file->addSeparator();
    file->addAction(ActionExit);
    QToolBar *pages = addToolBar(QStringLiteral("ActionToolBar"));
    pages->addActions({ActionHard, ActionConfig, ActionPlans});
    QToolBar *config = addToolBar(QStringLiteral("ActionToolBarConfig"));
    config->addActions({ActionWriteConfig, ActionReadConfig, ActionActiveUsers});
    statusBar();

    const TDMTables &t = *m_tables;
    PageControl = new QTabWidget(this);
    PageControl->tabBar()->hide();
    PageControl->addTab(gridPage({{QStringLiteral("Временные зоны"), t.TableTimeZones},
                                  {QStringLiteral("Уровни доступа"), t.TableAccessLevels},
                                  {QStringLiteral("Зоны доступа"), t.TableAccessZones},
                                  {QStringLiteral("Ключи"), t.TableKeys}}),
                        ActionConfig->text());
    PageControl->addTab(gridPage({{QStringLiteral("Контроллеры"), t.TableControllers},
                                  {QStringLiteral("Панели"), t.TablePanels},
                                  {QStringLiteral("Элементы"), t.TablePanelDevices}}),
                        ActionHard->text());
    PageControl->addTab(gridPage({{QStringLiteral("Планы"), t.TablePlans}}), ActionPlans->text());
    setCentralWidget(PageControl);

    // First table pass: what the login and the rights need.
    const QList<int> first = {t.TableRightTypes->tag(), t.TableUsers->tag(), t.TableComputers->tag(),
                              t.TableSystems->tag(), t.TableApplications->tag()};
    if (!InitApplication(&m_dm, first, statusControl))
        TerminateApp();
}

TFormMain::~TFormMain() = default;

QWidget *TFormMain::gridPage(const QList<std::pair<QString, TFCustomDataSet *>> &grids)
{
    auto *tabs = new QTabWidget;
    for (const auto &[caption, dataSet] : grids) {
        auto *grid = new TDBGridEh;
        grid->setDataSource(dataSet);
        tabs->addTab(grid, caption);
    }
    return tabs;
}

QString TFormMain::settingsKey() const
{
    return MakePath(AppRegKey, objectName(), QString(), true, CurrentUserID);
}

void TFormMain::AfterLogin()
{
    setWindowTitle(MakeAppTitle(&m_dm.Database, windowTitle(), QString(), statusBar()));
    ActionHard->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_HARD"), false));
    ActionConfig->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_CONFIG_"), true));
    ActionPlans->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_PLANS"), false));
    ActionWriteConfig->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_HARD_WRITE"), true));
    ActionReadConfig->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_HARD_READ"), true));
    ActionActiveUsers->setEnabled(m_rights.isRight(QStringLiteral("RIGHT_USERS"), true));
    PageControl->setVisible(ActionHard->isEnabled() || ActionConfig->isEnabled() || ActionPlans->isEnabled());

    const TDMTables &t = *m_tables;
    QList<int> second;
    for (TFTable *table : {t.TableKeys, t.TableControllers, t.TablePanels, t.TablePanelDevices, t.TablePlans,
                           t.TableTimeZones, t.TableTZIntervals, t.TableAccessLevels, t.TableAccessZones})
        second << table->tag();
    if (!InitApplication(&m_dm, second, statusBar()))
        return TerminateApp();
    LoadFormSettings(this, settingsKey());
    for (QAction *page : {ActionHard, ActionConfig, ActionPlans})
        if (page->isEnabled()) {
            ActionPagesExecute(page);
            break;
        }
}

void TFormMain::ActionPagesExecute(QAction *action)
{
    if (!PostAllTables())
        return;
    for (QAction *page : {ActionHard, ActionConfig, ActionPlans})
        page->setChecked(page == action);
    PageControl->setCurrentIndex(action->data().toInt());
}

bool TFormMain::RightsQuestion(const TRights &rights)
{
    // The table tools are not attached to this window yet: nothing is offered.
    Q_UNUSED(rights);
    return false;
}

void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    MainFormBase::FormCloseQuery(sender, canClose);
    if (canClose)
        SaveFormSettings(this, settingsKey());
}
