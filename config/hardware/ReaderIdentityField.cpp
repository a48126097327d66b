/*
 * Switches between a clickable text and an edit for one database field, exactly one of them being
 * shown. A click may first offer the connected reader's identity, then opens the edit; losing
 * focus queues the way back.
 */
#include "ReaderIdentityField.h"

#include "Dialogs.h"
#include "TDBEdit.h"
#include "TDBText.h"

#include <QEvent>
#include <QHBoxLayout>

TReaderIdentityField::TReaderIdentityField(QWidget *parent)
    : QWidget(parent), DBTextKRID(new TDBText), DBEditKRID(new TDBEdit)
{
    DBTextKRID->setObjectName(QStringLiteral("DBTextKRID"));
    DBEditKRID->setObjectName(QStringLiteral("DBEditKRID"));
    DBTextKRID->setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(DBTextKRID);
    row->addWidget(DBEditKRID);
    DBEditKRID->hide();
    DBEditKRID->installEventFilter(this);
    connect(DBTextKRID, &TDBText::clicked, this, &TReaderIdentityField::DBTextKRIDClick);
}

void TReaderIdentityField::SetConnectedIdentity(const QString &identity)
{
    // The tooltip is also the storage: DBTextKRIDClick reads the identity back from it.
    DBEditKRID->setToolTip(identity);
}

void TReaderIdentityField::DBTextKRIDClick()
{
    const QString connected = DBEditKRID->toolTip();
    const bool writable = DBEditKRID->field() && !DBEditKRID->isReadOnlyEdit();
    // Asking to take over the identity the field already holds would change nothing.
    if (writable && !connected.isEmpty() && connected != DBEditKRID->text()) {
        switch (ShowMessageDlg(QStringLiteral("Ввести ID <%1> с подключенного устройства ?").arg(connected),
                               QMessageBox::Question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
        case QMessageBox::Yes:
            DBEditKRID->setText(connected);
            // The value was not typed, so the edit is marked as modified by hand before the record
            // is updated.
            DBEditKRID->setModified(true);
            DBEditKRID->updateRecordReported();
            break;
        case QMessageBox::No: break;
        // Cancel, or closing the question, leaves the text shown; Yes and No both go on to the
        // edit.
        default: return;
        }
    }
    // Shown first, because a hidden widget cannot take the focus.
    showEdit(true);
    DBEditKRID->setFocus();
}

bool TReaderIdentityField::eventFilter(QObject *watched, QEvent *event)
{
    // Back to the text once the edit is left; queued, so that the edit first
    // writes what was typed. A text refused stays open for correction.
    if (watched == DBEditKRID && event->type() == QEvent::FocusOut)
        QMetaObject::invokeMethod(
            this, [this] { showEdit(DBEditKRID->isModified()); }, Qt::QueuedConnection);
    // The event is only observed, so the edit still handles its own loss of focus.
    return QWidget::eventFilter(watched, event);
}

void TReaderIdentityField::showEdit(bool edit)
{
    DBEditKRID->setVisible(edit);
    DBTextKRID->setVisible(!edit);
}
