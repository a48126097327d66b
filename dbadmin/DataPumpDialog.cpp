/*
 * Builds the Yes/No message box that confirms a transfer and turns the operator's choices into
 * TDataPumpOptions. The constructor creates the box from the prompt text, fills a group box with
 * the option controls and hands it to PlaceUnderPrompt; Ask then runs the box and collects the
 * result through Options. The source kind decides which captions the selective list shows and
 * whether the merge controls exist. The flags in Items carry no names, so they match the groups by
 * position alone.
 */
#include "DataPumpDialog.h"

#include "Dialogs.h"
#include "OptionsDialog.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>

namespace {

QString promptText(TPumpKind kind, const QString &sourcePath, const QString &currentPath)
{
    // The two paths are joined in as lines of their own and do not pass through arg, so a percent
    // sign in a path stays as it is.
    return QStringList{QStringLiteral("Выполнить перенос данных ?") + QString(40, ' '), QString(),
                       QStringLiteral("- из базы данных %1:").arg(QString::fromUtf8(PumpKindInfo(kind).hint)),
                       sourcePath, QString(), QStringLiteral("- в текущую базу данных:"), currentPath}
        .join('\n');
}

QDateEdit *dayPicker()
{
    auto *picker = new QDateEdit(QDate::currentDate());
    picker->setCalendarPopup(true);
    picker->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return picker;
}

} // namespace

TDataPumpDialog::TDataPumpDialog(TPumpKind kind, const QString &sourcePath, const QString &currentPath)
    : m_box(CreateAppMessageDialog(promptText(kind, sourcePath, currentPath), QMessageBox::Question,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes))
{
    m_box->setWindowTitle(QStringLiteral("Перенос данных"));
    // The group has no parent yet. Its layout makes the controls its children, so the raw member
    // pointers own nothing and must not be deleted here.
    auto *group = new QGroupBox(QStringLiteral("Дополнительные параметры переноса"));
    auto *layout = new QVBoxLayout(group);

    auto *period = new QHBoxLayout;
    m_journal = new QCheckBox(QStringLiteral("Переносить журнал событий в периоде:"));
    m_firstDay = dayPicker();
    m_lastDay = dayPicker();
    period->addWidget(m_journal);
    period->addWidget(m_firstDay);
    period->addWidget(new QLabel(QStringLiteral("-")));
    period->addWidget(m_lastDay);
    period->addStretch(1);
    layout->addLayout(period);

    m_clearTables = new QCheckBox(QStringLiteral("Очищать таблицы в текущей базе данных"));
    layout->addWidget(m_clearTables);

    m_selective = new QCheckBox(QStringLiteral("Выборочный перенос данных:"));
    m_groups = new QListWidget;
    // The rows keep the order of PumpGroupCaptions, because Options reads the ticks back by row
    // index. Sorting or filtering this list would shift the flags to other groups.
    for (const QString &caption : PumpGroupCaptions(kind)) {
        auto *item = new QListWidgetItem(caption, m_groups);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // Room for at most eight rows, the rest scroll: with rows 18 pixels high, 12 captions give 18
    // * 8 + 4 = 148 and 3 captions give 58.
    m_groups->setMinimumHeight(m_groups->sizeHintForRow(0) * qMin(m_groups->count(), 8) + 4);
    layout->addWidget(m_selective);
    layout->addWidget(m_groups);

    // For a folder source this block is skipped and m_merge and m_objectNumber stay null, so their
    // users must test them first.
    if (!PumpKindInfo(kind).folder) {
        m_merge = new QCheckBox(QStringLiteral("Выполнить слияние баз данных:"));
        auto *numberRow = new QHBoxLayout;
        m_objectNumber = new QSpinBox;
        m_objectNumber->setRange(0, 127);
        m_objectNumber->setValue(1);
        // Only the spin buttons change the number: it cannot be typed over.
        m_objectNumber->findChild<QLineEdit *>()->setReadOnly(true);
        numberRow->addWidget(new QLabel(QStringLiteral("Использовать номер объекта:")));
        numberRow->addWidget(m_objectNumber);
        numberRow->addStretch(1);
        auto *note = new QLabel(QStringLiteral("(выполнять только из копии базы данных,\n"
                                               " т.к. данные в ней будут скорректированы\n"
                                               " по номеру объекта)"));
        QFont bold = note->font();
        bold.setBold(true);
        note->setFont(bold);
        layout->addWidget(m_merge);
        layout->addLayout(numberRow);
        layout->addWidget(note);
    }
    PlaceUnderPrompt(*m_box, group);
}

TDataPumpDialog::~TDataPumpDialog() = default;

TDataPumpOptions TDataPumpDialog::Options() const
{
    TDataPumpOptions options;
    options.Journal = m_journal->isChecked();
    options.FirstDay = m_firstDay->date();
    options.LastDay = m_lastDay->date();
    options.ClearTables = m_clearTables->isChecked();
    options.Selective = m_selective->isChecked();
    // One flag per row is written even when the selective box is not ticked; Selective tells
    // whether they count.
    for (int i = 0; i < m_groups->count(); ++i)
        options.Items << (m_groups->item(i)->checkState() == Qt::Checked);
    // Without the merge controls the result is no merge and object number 1, the same as the
    // defaults of TDataPumpOptions.
    options.Merge = m_merge && m_merge->isChecked();
    options.ObjectNumber = m_objectNumber ? m_objectNumber->value() : 1;
    return options;
}

bool TDataPumpDialog::Ask(TDataPumpOptions &options)
{
    // On No or a closed box the caller's options are left untouched.
    if (m_box->exec() != QMessageBox::Yes)
        return false;
    options = Options();
    return true;
}
