#include "EventNamesPage.h"

#include "AppState.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FormMediaPlay.h"
#include "ImageList.h"
#include "TDBGridEh.h"

#include <QAction>
#include <QColorDialog>
#include <QEvent>
#include <QFileDialog>
#include <QFrame>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

const QString wavFilter = QStringLiteral("Звуковые файлы (*.wav)");

QAction *makeAction(QWidget *parent, const char *name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, parent);
    action->setObjectName(QString::fromLatin1(name));
    action->setToolTip(hint);
    action->setEnabled(false);
    return action;
}

} // namespace

int ColorToValue(const QColor &color)
{
    return color.isValid() ? (color.blue() << 16) | (color.green() << 8) | color.red() : 0;
}

QColor ValueToColor(int value)
{
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

TEventNamesPage::TEventNamesPage(TDMTables &tables, IsRight isRight, QWidget *parent)
    : QWidget(parent), m_tables(tables), m_isRight(std::move(isRight))
{
    setObjectName(QStringLiteral("TabSheetEventNames"));
    m_sound.table = tables.TableEventNames;
    ActionLoadSound = makeAction(this, "ActionLoadSound", QStringLiteral("Загрузить..."), QStringLiteral("Загрузить звук из файла"));
    ActionSaveSound = makeAction(this, "ActionSaveSound", QStringLiteral("Сохранить..."), QStringLiteral("Сохранить звук в файл"));
    ActionDeleteSound = makeAction(this, "ActionDeleteSound", QStringLiteral("Очистить"), QStringLiteral("Очистить звук"));
    ActionPlaySound = makeAction(this, "ActionPlaySound", QStringLiteral("Воспроизвести"), QStringLiteral("Воспроизвести звук"));
    ActionEventColor = makeAction(this, "ActionEventColor", QStringLiteral("Цвет события..."), QStringLiteral("Цвет события"));
    SetActionImages({ActionLoadSound, ActionSaveSound, ActionDeleteSound, ActionPlaySound, ActionEventColor});

    ActionToolBarEventNames = new QToolBar(QStringLiteral("Панель инструментов параметров событий"));
    ActionToolBarEventNames->setObjectName(QStringLiteral("ActionToolBarEventNames"));
    ActionToolBarEventNames->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ActionToolBarEventNames->addWidget(new QLabel(QStringLiteral(" Звук ")));
    ActionToolBarEventNames->addActions({ActionLoadSound, ActionSaveSound, ActionDeleteSound, ActionPlaySound});
    ActionToolBarEventNames->addSeparator();
    ActionToolBarEventNames->addAction(ActionEventColor);
    // The current event's colour, a square beside the tool bar's last button.
    PanelEventColor = new QFrame;
    PanelEventColor->setObjectName(QStringLiteral("PanelEventColor"));
    PanelEventColor->setFrameShape(QFrame::Box);
    PanelEventColor->setAutoFillBackground(true);
    PanelEventColor->setToolTip(QStringLiteral("Цвет события (двойной щелчок - выбор цвета)"));
    PanelEventColor->installEventFilter(this);
    PanelEventColor->setFixedSize(18, 18);
    ActionToolBarEventNames->addWidget(PanelEventColor);

    DBGridEventNames = new TDBGridEh;
    DBGridEventNames->setObjectName(QStringLiteral("DBGridEventNames"));
    DBGridEventNames->setDataSource(tables.TableEventNames);
    DBGridEventNames->onGetCellParams = [this](TDBGridEh &, TCellParams &params) { DBGridEventNamesGetCellParams(params); };
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ActionToolBarEventNames);
    layout->addWidget(DBGridEventNames, 1);

    chooseColor = [this](const QColor &initial) { return QColorDialog::getColor(initial, this); };
    openWAVDialog = [this] { return QFileDialog::getOpenFileName(this, QString(), QString(), wavFilter); };
    saveWAVDialog = [this] { return QFileDialog::getSaveFileName(this, QString(), QString(), wavFilter); };
    connect(ActionLoadSound, &QAction::triggered, this, &TEventNamesPage::ActionLoadSoundExecute);
    connect(ActionSaveSound, &QAction::triggered, this, &TEventNamesPage::ActionSaveSoundExecute);
    connect(ActionDeleteSound, &QAction::triggered, this, &TEventNamesPage::ActionDeleteSoundExecute);
    connect(ActionPlaySound, &QAction::triggered, this, &TEventNamesPage::ActionPlaySoundExecute);
    connect(ActionEventColor, &QAction::triggered, this, &TEventNamesPage::ActionEventColorExecute);

    TFTable *names = tables.TableEventNames;
    for (DataSet::Event *event : {&names->afterScroll, &names->afterOpen, &names->afterPost, &names->afterCancel,
                                  &names->afterEdit, &names->afterRefresh}) {
        const DataSet::Event earlier = *event;
        *event = [this, earlier](DataSet &table) {
            if (earlier)
                earlier(table);
            DBEditEventColorChange();
            DataSourceEventNamesStateChange();
        };
    }
}

void TEventNamesPage::DataSourceEventNamesStateChange()
{
    TFTable *names = m_tables.TableEventNames;
    const bool hasRow = names->isActive() && !names->isEmpty();
    const bool mayEdit = IsEditing(names) || m_isRight("RIGHT_EVNAMES_EDIT");
    ActionEventColor->setEnabled(hasRow && mayEdit);
    const TSoundActionsState state =
        SoundActionsState(hasRow, m_sound.hasSound(),
                          {m_isRight("RIGHT_EVSOUND_LOAD"), m_isRight("RIGHT_EVSOUND_SAVE"), m_isRight("RIGHT_EVSOUND_DEL")});
    ActionLoadSound->setEnabled(state.load);
    ActionSaveSound->setEnabled(state.save);
    ActionDeleteSound->setEnabled(state.clear);
    ActionPlaySound->setEnabled(state.play);
}

void TEventNamesPage::DBEditEventColorChange()
{
    TFTable *names = m_tables.TableEventNames;
    const int value = names->isActive() && !names->isEmpty() ? names->fieldByName(QStringLiteral("COLOR"))->asInteger() : 0;
    QPalette look = PanelEventColor->palette();
    look.setColor(QPalette::Window, value ? ValueToColor(value) : palette().color(QPalette::Window));
    PanelEventColor->setPalette(look);
}

void TEventNamesPage::ActionEventColorExecute()
{
    if (!ActionEventColor->isEnabled())
        return;
    TFTable *names = m_tables.TableEventNames;
    const QColor chosen = chooseColor(ValueToColor(names->fieldByName(QStringLiteral("COLOR"))->asInteger()));
    if (!chosen.isValid())
        return;
    if (!IsEditing(names))
        names->edit();
    names->fieldByName(QStringLiteral("COLOR"))->setValue(ColorToValue(chosen));
    DBEditEventColorChange();
}

void TEventNamesPage::ActionLoadSoundExecute()
{
    const QString file = openWAVDialog();
    if (file.isEmpty())
        return;
    try {
        m_sound.load(file);
    } catch (const std::exception &error) {
        ShowMessageDlg(QString::fromStdString(error.what()), QMessageBox::Critical, QMessageBox::Ok);
    }
    DataSourceEventNamesStateChange();
}

void TEventNamesPage::ActionSaveSoundExecute()
{
    const QString file = saveWAVDialog();
    if (file.isEmpty())
        return;
    try {
        m_sound.save(file);
    } catch (const std::exception &error) {
        ShowMessageDlg(QString::fromStdString(error.what()), QMessageBox::Critical, QMessageBox::Ok);
    }
}

void TEventNamesPage::ActionDeleteSoundExecute()
{
    if (ShowMessageDlg(QStringLiteral("Удалить звук ?"), QMessageBox::Question, QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    m_sound.clear();
    DataSourceEventNamesStateChange();
}

void TEventNamesPage::ActionPlaySoundExecute()
{
    const QString file = m_sound.cacheFile();
    if (!file.isEmpty())
        player()->PlayWAVFile(file);
}

TFormMediaPlay *TEventNamesPage::player()
{
    if (SharedPlayer)
        return SharedPlayer;
    if (!m_player) {
        m_player = new TFormMediaPlay(this);
        m_player->hide();
    }
    return m_player;
}

bool TEventNamesPage::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == PanelEventColor && event->type() == QEvent::MouseButtonDblClick) {
        ActionEventColorExecute();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// A row with a colour of its own (other than the text's) is painted in it.
void TEventNamesPage::DBGridEventNamesGetCellParams(TCellParams &params) const
{
    const int value = params.value(QStringLiteral("COLOR")).toInt();
    if (value == 0 || params.selected)
        return;
    const QColor color = ValueToColor(value);
    if (color != params.fontColor)
        params.background = color;
}
