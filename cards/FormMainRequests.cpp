// The card file's answers to what the table tools and the data module ask
// the main window, the owner delete question, and the window's close query.
#include "FormMain.h"

#include "FormCard.h"
#include "FormCardKeys.h"
#include "FormTypeOfField.h"
#include "FormHelpers.h"
#include "TreeData.h"

#include "AppState.h"
#include "ClientMainWindow.h"
#include "CommonBridge.h"
#include "CommonTexts.h"
#include "DM.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "ClientDataSet.h"
#include "DynSQL.h"
#include "WorkTimeTables.h"
#include "Dialogs.h"
#include "FormSettings.h"
#include "Hosting.h"
#include "OperatorQuestions.h"
#include "KeyCommands.h"
#include "StatusBarPanels.h"
#include "TDBGridEh.h"
#include "TTT.h"
#include "WorkTimePages.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QTabBar>
#include <QTreeWidget>

#include <optional>

namespace {

constexpr int textOwnerChanged = 9111;

std::optional<TCardsAction> tableAction(const TTT &tools, const QObject *action)
{
    const std::pair<const QAction *, TCardsAction> actions[] = {
        {tools.ActionNewRec, TCardsAction::New},         {tools.ActionEditRec, TCardsAction::Edit},
        {tools.ActionCopyRec, TCardsAction::Copy},       {tools.ActionDelRec, TCardsAction::Delete},
        {tools.ActionMoveRec, TCardsAction::Move},       {tools.ActionCopyDetails, TCardsAction::CopyDetails},
        {tools.ActionMaster, TCardsAction::Master},
    };
    for (const auto &[known, kind] : actions)
        if (known == action)
            return kind;
    return std::nullopt;
}

// The question with its check box as a message box over the dimmed window.
QMessageBox::StandardButton askWithCheckBox(const QString &text, const QString &checkText, bool &checked)
{
    const std::unique_ptr<QMessageBox> box =
        CreateAppMessageDialog(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    QCheckBox *check = nullptr;
    if (!checkText.isEmpty()) {
        check = new QCheckBox(checkText);
        check->setChecked(checked);
        box->setCheckBox(check);
    }
    const auto answer = QMessageBox::StandardButton(box->exec());
    if (check)
        checked = check->isChecked();
    return answer;
}

bool journalNames(FBDatabase &db, int owner)
{
    bool named = false;
    RunOneOff(&db, QStringLiteral("SELECT FIRST 1 1 FROM EVENTS WHERE PCARD=?"), {owner},
              [&named](FBStatement &) { named = true; });
    return named;
}

} // namespace

bool TFormMain::RightsQuestion(const TRights &rights)
{
    auto *table = qobject_cast<DataSet *>(rights.origin());
    const std::optional<TCardsAction> action = tableAction(*TT, rights.action());
    const TDMTables &t = *m_tables;
    if (!table || !action)
        return false;
    TCardsRightsContext context;
    context.fieldsEditing = IsEditing(t.TableFields);
    context.graphsEditing = IsEditing(t.TableWorkGraphics);
    context.maketsEditing = IsEditing(t.TableMakets);
    context.maketCount = t.TableMakets->isActive() ? RecordCount(t.TableMakets) : 0;
    context.mainWindowActive = !QApplication::activeWindow() || QApplication::activeWindow() == this;
    return CardsTableRight(table->objectName(), *action, context,
                           [this](const char *right, bool checkNoRight) { return isRight(right, checkNoRight); });
}

// The work-time report grids list their columns by work-time category.
bool TFormMain::TreeColsQuestion(TTreeCols &question)
{
    return WorkTime && WorkTime->TreeColsQuestion(question);
}

// On the work-time page the tools' refresh also reads the declines again,
// recomputes the shown person and repeats the last report run.
bool TFormMain::RefreshQuestion(QAction *)
{
    if (ShownPage() == ActionWorkTime && IsFormActive(this))
        WorkTime->RefreshAll();
    return false;
}

bool TFormMain::TitleQuestion(TTitle &title)
{
    if (WorkTime->GridTitle(title))
        return true;
    const auto caption = [](const QTabBar *bar) { return QString(bar->tabText(bar->currentIndex())).remove('&'); };
    if (title.Control == DBGridCards || title.Control == DBGridCardsKeys) {
        QString text = caption(PageControlCards);
        if (PageControlKeyCards->currentIndex() == ktWithKeys || PageControlKeyCards->currentIndex() == ktWithoutKeys)
            text += QStringLiteral(", ") + caption(PageControlKeyCards);
        title.Title += QStringLiteral(" (") + text + ')';
        return true;
    }
    if (title.Control == DBGridCardKeys) {
        QString text = caption(PageControlCardKeys);
        if (PageControlCardKeys->currentIndex() == ckOverdue)
            text += QStringLiteral(" к ") + m_lastOverdue;
        title.Title += QStringLiteral(" (") + text + ')';
        return true;
    }
    if (title.Control == DBGridCurKeys) {
        title.Title = QString(LabelFIO->text() + DBTextFIO->text()).remove(':');
        return true;
    }
    return false;
}

bool TFormMain::DeleteRowQuestion(DataSet *dataSource)
{
    return dataSource == m_tables->TableCards && OwnerDeleteDialog();
}

// A row of a decline list opens the decline editor.
bool TFormMain::OwnerDeleteDialog()
{
    const TDMTables &t = *m_tables;
    TFTable *cards = t.TableCards;
    const int owner = cards->fieldByName(QStringLiteral("ID"))->asInteger();
    const bool fired = !cards->fieldByName(QStringLiteral("DDIVORCE"))->isNull();
    const QString name = cards->fieldByName(QStringLiteral("CFIO"))->asString();
    QString text = (fired ? QStringLiteral("Пометить %1 как действительный ?") : QStringLiteral("Пометить %1 как уволенный ?"))
                       .arg(name);
    QString checkText;
    const bool mayTakeBack = ActionCardKeys->isEnabled() && isRight("RIGHT_CARDKEYS_DEL", false);
    if (mayTakeBack && t.TableCardKeys->isActive() && HasRecords(t.TableCardKeys))
        checkText = fired ? QStringLiteral("Вернуть выданные карты при удалении") : QStringLiteral("Вернуть выданные карты");
    bool takeBack = true;
    const QMessageBox::StandardButton answer =
        askOwnerDelete ? askOwnerDelete(text, checkText, takeBack) : askWithCheckBox(text, checkText, takeBack);
    takeBack = takeBack && !checkText.isEmpty();
    if (!cards->isActive() || cards->fieldByName(QStringLiteral("ID"))->asInteger() != owner) {
        TellOperator(GetStrW(textOwnerChanged));
        return true;
    }
    if (answer == QMessageBox::Cancel)
        return true;
    if (answer == QMessageBox::Yes) {
        // The dismissal and the take-back commands of the owner's keys are
        // stored together; a fired owner made valid again keeps his keys.
        Commands->SetOwnerFired(owner, !fired, takeBack && !fired);
        LocateRecord(cards, QStringLiteral("ID"), owner);
        return true;
    }
    // No: the keys go back first, their issues with them so that nothing
    // holds the owner's row; then the table tools ask their own delete
    // question. The journal keeps the owners it names: such an owner cannot
    // be deleted, so his keys are not taken back for nothing.
    if (takeBack) {
        if (journalNames(m_dm.Database, owner)) {
            TellOperator(QStringLiteral("%1 упоминается в журнале событий, поэтому его нельзя удалить. "
                                        "Пометьте его как уволенного: карты при этом тоже можно вернуть.")
                             .arg(name.trimmed()));
            return true;
        }
        Commands->TakeBackOwnerKeys(owner, name);
    }
    return false;
}

bool TFormMain::OpenRowQuestion(DataSet *dataSource)
{
    const TDMTables &t = *m_tables;
    if (dataSource == t.TableCards) {
        ShowOwnerEditor(0);
        return true;
    }
    if (dataSource == t.TableCardKeys) {
        ShowModalFormClass([this] { return new TFormCardKeys(*this, TFormCardKeys::kmChange); }, 0, true);
        return true;
    }
    // A planned day of the shown person leads to its graph or its decline.
    const TClientDataSet *planned = WorkTime->Tables().TableWTGraph;
    if (dataSource == planned && HasRecords(planned))
        return WorkTime->CalendarDayRequest(planned->fieldByName(QStringLiteral("D"))->asInteger());
    // A row of a decline list opens the decline editor.
    return WorkTime->OpenDecline(dataSource);
}

// A lookup into the owners picks one through the owner editor (tag 1), unless
// that editor is the one asking.
bool TFormMain::LookupQuestion(DataSet *lookup)
{
    if (lookup != m_tables->TableCards || qobject_cast<TFormCard *>(QApplication::activeWindow()))
        return false;
    if (!ActionCards->isEnabled()) {
        ShowNoRightMessage();
        return false;
    }
    return ShowOwnerEditor(1) == QDialog::Accepted;
}

int TFormMain::ShowOwnerEditor(int tag)
{
    return ShowModalFormClass([this, tag] { return new TFormCard(*this, tag); }, tag, true);
}

void TFormMain::MasterQuestion(QAction *)
{
    const TDMTables &t = *m_tables;
    if ((ShownPage() == ActionCardKeys && isActiveWindow()) || DBGridCurKeys->hasFocus()) {
        ShowModalFormClass([this] { return new TFormCardKeys(*this, TFormCardKeys::kmGroup); },
                           TFormCardKeys::kmGroup, true);
        return;
    }
    QTreeWidgetItem *node = TreeViewCards->currentItem();
    if (!TreeViewCards->hasFocus() || !node || GetTreeData(node).DataSource != t.TableFields)
        return;
    const int id = GetTreeData(node).PObject;
    if (!LocateRecord(t.TableFields, QStringLiteral("ID"), id))
        return;
    TFormTypeOfField master(t.TableFields->fieldByName(QStringLiteral("NAME"))->asString(),
                            t.TableFields->fieldByName(QStringLiteral("FTYPE"))->asInteger());
    if (master.Result < 0 || t.TableFields->fieldByName(QStringLiteral("ID"))->asInteger() != id)
        return;
    t.TableFields->edit();
    t.TableFields->fieldByName(QStringLiteral("FTYPE"))->setValue(master.Result);
    PostTable(t.TableFields);
}

void TFormMain::ActionPutCardExecute()
{
    m_tables->TableCardKeys->append();
    ShowModalFormClass([this] { return new TFormCardKeys(*this, TFormCardKeys::kmIssue); }, TFormCardKeys::kmIssue,
                       true);
}

void TFormMain::ActionEditCardExecute()
{
    ShowModalFormClass([this] { return new TFormCardKeys(*this, TFormCardKeys::kmChange); }, TFormCardKeys::kmChange,
                       true);
}

void TFormMain::ActionGetCardExecute()
{
    ShowModalFormClass([this] { return new TFormCardKeys(*this, TFormCardKeys::kmTakeBack); },
                       TFormCardKeys::kmTakeBack, true);
}

// What reaches the handler besides the table tools' questions: the close requests.
void TFormMain::FormCloseQuery(QObject *sender, bool &canClose)
{
    canClose = ClientCloseQuery(*this, sender, [this] { endProgram(); });
}

void TFormMain::endProgram()
{
    EndClientProgram(m_dm, StatusBar, [this] {
        if (!m_settingsLoaded)
            return;
        SaveFormSettings(this, AppRegKey);
        saveTabIndexes();
        WorkTime->SaveParams();
    });
}
