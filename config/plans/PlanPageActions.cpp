// The actions of the plans page on the selected object and on the plan's
// background and icon.
#include "PlanPage.h"

#include "Clock.h"
#include "DMTables.h"
#include "DatasetRoutines.h"
#include "Dialogs.h"
#include "FieldCache.h"
#include "FormSelectObject.h"
#include "PlanKinds.h"
#include "TFormImages.h"
#include "TMImage.h"
#include "TreeData.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <utility>

namespace {

// The name after ";;" is a separate filter in Qt's file dialogs, so the operator can also pick
// files of other extensions; readPictureFile then judges by the content, not by the name.
const QString pictureFilter = QStringLiteral("Рисунки (*.bmp *.jpg *.jpeg *.png *.ico *.wmf *.emf);;Все файлы (*)");
const QString iconFilter = QStringLiteral("Иконки (*.ico);;Рисунки (*.bmp *.jpg *.jpeg *.png);;Все файлы (*)");

// Gives saveBlob the extension that matches the kind found in the stored bytes. Kinds without a
// case of their own fall to "bmp", so the result is never empty.
QString extensionOf(TPicture::Kind kind)
{
    switch (kind) {
    case TPicture::Kind::Jpeg: return QStringLiteral("jpg");
    case TPicture::Kind::Png: return QStringLiteral("png");
    case TPicture::Kind::Icon: return QStringLiteral("ico");
    case TPicture::Kind::Metafile: return QStringLiteral("emf");
    default: return QStringLiteral("bmp");
    }
}

// The picture a file holds; empty when it holds none.
TPicture pictureOf(const QByteArray &bytes)
{
    // QBuffer takes a non-const pointer, hence the cast. The buffer is opened read-only, so the
    // caller's bytes stay unchanged, and it reads them in place without outliving them.
    QBuffer buffer(const_cast<QByteArray *>(&bytes));
    buffer.open(QIODevice::ReadOnly);
    return LoadPicture(buffer, false);
}

// The file's bytes when they are a picture, after the operator was told otherwise.
std::optional<QByteArray> readPictureFile(const QString &fileName)
{
    QFile file(fileName);
    QByteArray bytes;
    // A file that can't be opened leaves bytes empty, just as an empty file does. Both skip the
    // decoding below and end in a message and no value.
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The bytes are returned as read, not encoded again: decoding only proves that they hold a
    // picture, and its result is thrown away.
    if (!bytes.isEmpty() && !pictureOf(bytes).isEmpty())
        return bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // A picture over the size limit also comes out empty from the decoding above, so the size is
    // asked for separately. With a size the operator learns that the picture must be made smaller;
    // without one, that the file is no picture.
    if (const std::optional<QSize> size = TooLargePictureSize(buffer))
        ShowMessageDlg(QStringLiteral("Рисунок \"%1\" слишком велик: %2 × %3 точек. Уменьшите рисунок (не более "
                                      "%4 млн. точек) и загрузите его снова.")
                           .arg(fileName)
                           .arg(size->width())
                           .arg(size->height())
                           .arg(PictureMemoryLimit / 4 / 1000000),
                       QMessageBox::Warning, QMessageBox::Ok);
    else
        ShowMessageDlg(QStringLiteral("Файл \"%1\" не является рисунком.").arg(fileName), QMessageBox::Warning,
                       QMessageBox::Ok);
    return std::nullopt;
}

} // namespace

// Enters or leaves add mode after the action's check mark has changed. The mark itself is the
// mode: ScrollBoxPlanMouseDown and ScrollBoxPlanMouseUp read it to decide whether a press draws a
// new object.
void TPlanPage::ActionObjectExecute()
{
    const bool wanted = ActionObject->isChecked();
    TFTable *objects = m_tables.TablePlanObjects;
    const QVariant look = DBLookupComboBoxAddObject->currentData();
    // Add mode needs a table with no edit pending, because addObjectAt appends a record, and a
    // chosen look that still exists. Otherwise the mark is taken off again, which is how
    // ActionDuplicateExecute learns of the refusal.
    if (wanted && (objects->state() != DataSetState::Browse || !look.isValid()
                   || !m_tables.TableFObjects->locate(QStringLiteral("ID"), look))) {
        ActionObject->setChecked(false);
        return;
    }
    PlanView->ScrollBoxPlan->setFocus();
    PlanView->ScrollBoxPlan->setCursor(wanted ? Qt::CrossCursor : Qt::ArrowCursor);
    // The background's frame lies over the plan and would take the presses. While it is disabled,
    // eventFilter leaves them to the plan, where the new object is drawn.
    ShapePlan->setEnabled(!wanted);
}

// Binds the selected look to an object picked in the dialog and writes that to the record. A
// PObject of 0 means nothing was chosen, and the binding stays as it was.
void TPlanPage::ActionChangeExecute()
{
    auto *object = qobject_cast<TMImage *>(curObject);
    if (!object || object == PlanView->ImagePlan || !LocateCurObject() || !isActiveWindow())
        return;
    TFTable *objects = m_tables.TablePlanObjects;
    const TTreeData chosen =
        TFormSelectObject::SelectObjectEx(object, objects->fieldByName(QStringLiteral("POBJECT"))->asInteger(),
                                          m_hardTree, m_configTree, object->ObjectType);
    // The exchange runs whatever the comparison gives, so giving up the choice for one object also
    // ends the "just added" state of another. A later cancel then can't delete an object that has
    // been on the plan for a while.
    if (chosen.PObject == 0) {
        // The object drawn last, still standing for nothing, its choice
        // given up: the add is taken back, so that no such look stays.
        if (object->property("planObjectId").toInt() == std::exchange(m_justAdded, 0)
            && objects->fieldByName(QStringLiteral("POBJECT"))->isNull()) {
            // ActionDeleteExecute works on curObject, so it is pointed at this object again after
            // the dialog. The operator has already given up the choice, so no second question is
            // asked.
            curObject = object;
            ActionDeleteExecute(false);
        }
        return;
    }
    m_justAdded = 0;
    if (objects->state() == DataSetState::Browse)
        objects->edit();
    objects->fieldByName(QStringLiteral("POBJECT"))->setValue(chosen.PObject);
    SaveObjectLook();
    objects->post();
    RefreshDataSet(objects);
    // The refresh may leave the table on another record. The object is located again so that
    // LOBJECT, read next for the tool tips, comes from its own record.
    LocateCurObject();
    object->setToolTip(objects->fieldByName(QStringLiteral("LOBJECT"))->asString());
    object->Shape->setToolTip(object->toolTip());
    rebuildTree();
}

// Opens the look chooser just under the selected object. Run again while the chooser is open, it
// closes it and keeps the look shown, so the action works as a switch.
void TPlanPage::ActionChangeKindExecute()
{
    if (DBLookupComboBoxObject->isVisible()) {
        DBLookupComboBoxObjectExit(true);
        PlanView->ScrollBoxPlan->setFocus();
        return;
    }
    auto *object = qobject_cast<TMImage *>(curObject);
    if (!object || object == PlanView->ImagePlan || !LocateCurObject())
        return;
    if (m_tables.TablePlanObjects->state() == DataSetState::Browse)
        m_tables.TablePlanObjects->edit();
    DBLookupComboBoxObject->adjustSize();
    DBLookupComboBoxObject->move(object->x(), object->geometry().bottom() + 1);
    DBLookupComboBoxObject->setCurrentIndex(DBLookupComboBoxObject->findData(object->ImageType));
    // The tool tip doubles as memory: it holds the name of the look at opening, and
    // DBLookupComboBoxObjectExit reads it back on Esc. It must be set before the operator can
    // change the choice.
    DBLookupComboBoxObject->setToolTip(DBLookupComboBoxObject->currentText());
    DBLookupComboBoxObject->show();
    DBLookupComboBoxObject->raise();
    DBLookupComboBoxObject->setFocus();
    DBLookupComboBoxObject->showPopup();
}

// Enter keeps the look chosen, Esc the one the object had.
void TPlanPage::DBLookupComboBoxObjectExit(bool keep)
{
    if (!keep)
        DBLookupComboBoxObject->setCurrentText(DBLookupComboBoxObject->toolTip());
    DBLookupComboBoxObject->hide();
    auto *object = qobject_cast<TMImage *>(curObject);
    const QVariant look = DBLookupComboBoxObject->currentData();
    // An unchanged look ends here without touching the record. The locate on the look table comes
    // last and leaves it on the chosen look, from which OTYPE is read below.
    if (!object || object == PlanView->ImagePlan || !look.isValid() || look.toInt() == object->ImageType
        || !LocateCurObject() || !m_tables.TableFObjects->locate(QStringLiteral("ID"), look))
        return;
    TFTable *objects = m_tables.TablePlanObjects;
    if (objects->state() == DataSetState::Browse)
        objects->edit();
    const int kind = m_tables.TableFObjects->fieldByName(QStringLiteral("OTYPE"))->asInteger();
    objects->fieldByName(QStringLiteral("POBJECTTYPE"))->setValue(look);
    objects->fieldByName(QStringLiteral("OBJECTTYPE"))->setValue(kind);
    object->ImageType = look.toInt();
    object->ObjectType = kind;
    // The colour goes back to the object's default before it is drawn with the new look, so the
    // old look's colour isn't carried over.
    object->Color = object->DefColor;
    PlanView->PlaceObject(object, true);
    // The selection is dropped and made again around the same object, so that the frame and grips
    // fit what was just drawn. The local pointer keeps the object across DropSelection.
    DropSelection();
    curObject = object;
    ShowSelection();
    object->doAnim = false;
}

void TPlanPage::ActionTransparentExecute()
{
    auto *object = qobject_cast<TMImage *>(curObject);
    if (!object || object == PlanView->ImagePlan || !LocateCurObject())
        return;
    object->setTransparent(!object->isTransparent());
    ActionTransparent->setChecked(object->isTransparent());
    SaveObjectLook();
}

// A copy of the current object 10 pixels right and below, as a click in add
// mode with it selected makes one.
void TPlanPage::ActionDuplicateExecute()
{
    auto *object = qobject_cast<TMImage *>(curObject);
    // Pending changes are posted first, because ActionObjectExecute refuses add mode unless the
    // table is in the Browse state.
    if (!object || object == PlanView->ImagePlan || !PostTable(m_tables.TablePlanObjects))
        return;
    DBLookupComboBoxAddObject->setCurrentIndex(DBLookupComboBoxAddObject->findData(object->ImageType));
    // setChecked doesn't emit triggered, so the handler is called by hand. It may clear the mark
    // again, and then nothing is copied.
    ActionObject->setChecked(true);
    ActionObjectExecute();
    if (!ActionObject->isChecked())
        return;
    // An object at (40, 25) gets its copy at (50, 35). Press and release share this point, so
    // ScrollBoxPlanMouseUp sees a click, and addObjectAt takes size and transparency from the
    // object still selected.
    const QPointF at = object->pos() + QPoint(10, 10);
    QMouseEvent press(QEvent::MouseButtonPress, at, PlanView->ScrollBoxPlan->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, PlanView->ScrollBoxPlan->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    ScrollBoxPlanMouseDown(&press);
    ScrollBoxPlanMouseUp(&release);
}

// Removes the selected object from the table, the plan and the tree. With ask false it does so
// silently, as when ActionChangeExecute takes back an add; the background is never deleted here.
void TPlanPage::ActionDeleteExecute(bool ask)
{
    auto *object = qobject_cast<TMImage *>(curObject);
    if (!object || object == PlanView->ImagePlan || !LocateCurObject())
        return;
    if (ask && ShowMessageDlg(QStringLiteral("Удалить текущий объект ?"), QMessageBox::Question,
                              QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    TFTable *objects = m_tables.TablePlanObjects;
    // A record still being inserted isn't in the table yet, so cancelling the insert is enough; a
    // stored one is removed.
    if (objects->state() == DataSetState::Insert)
        objects->cancel();
    else
        objects->remove();
    // Every pointer to the object goes before the object does: grips, curObject, curShape and the
    // animation list. Otherwise DropSelection or the animation could reach a deleted widget.
    freeGrips();
    curObject = nullptr;
    curShape = nullptr;
    DropSelection();
    AnimObjects.removeAll(object);
    delete object->Shape;
    delete object;
    delete TreeViewPlans->currentItem();
}

// Sets the selected picture to a percentage of its own pixel size. An object keeps its size
// unzoomed in W and H, while the background is sized through its frame and so has the zoom applied
// here.
void TPlanPage::ActionSizeExecute(int percent)
{
    if (!curObject || !LocateCurObject())
        return;
    auto *picture = static_cast<TMImage *>(curObject);
    const QSize own = picture->picture().size();
    if (picture == PlanView->ImagePlan) {
        // Whole-number steps, each rounded down: 50 percent of a picture 301 wide is 150, and at a
        // zoom of 150 the frame becomes 225 wide.
        ShapePlan->resize(percent * own.width() / 100 * Zoom() / 100, percent * own.height() / 100 * Zoom() / 100);
    } else {
        // An object whose picture has no size gets 100 by 100, whatever the percentage, so that it
        // can't shrink to nothing.
        const bool sized = own.width() > 0 && own.height() > 0;
        picture->W = sized ? percent * own.width() / 100 : 100;
        picture->H = sized ? percent * own.height() / 100 : 100;
        PlanView->PlaceObject(picture, false);
    }
    MoveResizeObject(0, 0, 0, 0);
}

void TPlanPage::ActionPlanLoadExecute()
{
    const std::optional<QByteArray> bytes = choosePicture(pictureFilter);
    if (!bytes)
        return;
    TFTable *plans = m_tables.TablePlans;
    DropSelection();
    setPlanPicture("IMAGE", "DIMAGE", *bytes);
    // The new picture at its own size, from the plan's corner.
    plans->fieldByName(QStringLiteral("W"))->setValue(0);
    plans->fieldByName(QStringLiteral("H"))->setValue(0);
    PlanView->LoadBackground();
    ShapePlan->setGeometry(PlanView->ImagePlan->geometry());
    DataSourcePlansStateChange();
    // ActionSizeExecute acts on curObject, so the background is selected before its size is set to
    // 100 percent.
    curObject = PlanView->ImagePlan;
    ShowSelection();
    ActionSizeExecute(100);
    PlanView->FitCanvas();
}

void TPlanPage::ActionPlanClearExecute()
{
    if (ShowMessageDlg(QStringLiteral("Очистить фон плана ?"), QMessageBox::Question,
                       QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    DropSelection();
    setPlanPicture("IMAGE", "DIMAGE", QByteArray());
    PlanView->LoadBackground();
    DataSourcePlansStateChange();
}

// The picture of a file the operator chooses; none when cancelled or when
// the file holds no picture (the operator is told).
std::optional<QByteArray> TPlanPage::choosePicture(const QString &filter)
{
    const QString fileName = OpenPictureDialog ? OpenPictureDialog(filter)
                                               : QFileDialog::getOpenFileName(this, QString(), QString(), filter);
    if (fileName.isEmpty())
        return std::nullopt;
    return readPictureFile(fileName);
}

// The plan's picture (background or icon) replaced, or cleared by an empty
// one, with its change stamp, so that every reader loads it again.
void TPlanPage::setPlanPicture(const char *field, const char *stampField, const QByteArray &bytes)
{
    TFTable *plans = m_tables.TablePlans;
    Field *picture = plans->fieldByName(QString::fromLatin1(field));
    MarkBlobModified(picture);
    // Empty bytes are stored as null rather than as an empty value; loadIcon tests the icon field
    // for null before decoding it.
    picture->setValue(bytes.isEmpty() ? QVariant() : QVariant(bytes));
    plans->fieldByName(QString::fromLatin1(stampField))->setValue(AppClock().now());
}

// Writes the stored bytes to a file unchanged, so the file has the format the picture was loaded
// in. An empty field or one that doesn't decode ends quietly, before any dialog.
void TPlanPage::saveBlob(const char *field)
{
    const QByteArray bytes = m_tables.TablePlans->fieldByName(QString::fromLatin1(field))->value().toByteArray();
    const TPicture picture = pictureOf(bytes);
    if (picture.isEmpty())
        return;
    const QString extension = extensionOf(picture.kind);
    const QString filter = QStringLiteral("*.%1 (*.%1)").arg(extension);
    QString fileName = SavePictureDialog ? SavePictureDialog(filter)
                                         : QFileDialog::getSaveFileName(this, QString(), QString(), filter);
    if (fileName.isEmpty())
        return;
    if (!fileName.contains(QLatin1Char('.')))
        fileName += QLatin1Char('.') + extension;
    QFile file(fileName);
    // A short write counts as a failure just like a file that can't be opened, so a full disk is
    // reported too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        ShowMessageDlg(QStringLiteral("Не удалось записать файл \"%1\".").arg(fileName), QMessageBox::Warning,
                       QMessageBox::Ok);
}

void TPlanPage::ActionPlanSaveExecute()
{
    saveBlob("IMAGE");
}

void TPlanPage::ActionIconSaveExecute()
{
    saveBlob("ICON");
}

void TPlanPage::ActionIconLoadExecute()
{
    const std::optional<QByteArray> bytes = choosePicture(iconFilter);
    if (!bytes)
        return;
    setPlanPicture("ICON", "DICON", *bytes);
    loadIcon();
    DataSourcePlansStateChange();
}

void TPlanPage::loadIcon()
{
    TFTable *plans = m_tables.TablePlans;
    TPicture icon;
    if (plans->isActive() && !plans->isEmpty() && !plans->fieldByName(QStringLiteral("ICON"))->isNull())
        icon = pictureOf(plans->fieldByName(QStringLiteral("ICON"))->value().toByteArray());
    // Without an icon the label gets an empty pixmap, which clears the previous plan's icon.
    // Scaling keeps the proportions: a 64 by 32 icon in a 32 by 32 label becomes 32 by 16.
    ImageIcon->setPixmap(icon.isEmpty() ? QPixmap()
                                        : QPixmap::fromImage(icon.image).scaled(ImageIcon->size(), Qt::KeepAspectRatio));
}
