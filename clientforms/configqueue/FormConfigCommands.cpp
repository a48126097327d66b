/*
 * Builds the confirmation box for writing or reading a configuration and turns its ticks into
 * command rows. The constructor fills a checkable list whose rows depend on the mode and the
 * controller kind, and applyRules runs after each change to keep the boxes consistent. Execute
 * shows the box and, on OK, calls Commands, which reads the ticks back by row number and passes
 * them to the builders of ConfigCommands. The rows are only returned here, not sent.
 */
#include "FormConfigCommands.h"

#include "Dialogs.h"
#include "WaitCursor.h"

#include <QGroupBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Items of the lists.
enum { ItemPanel = 0, ItemAll = 1 };
// These are row positions, so they must follow the order of the addItem calls in the constructor.
// One row differs by dialog: row 3 is the cards when reading ordinary controllers but the events
// when reading a portable reader.
enum { WriteParams = 2, WriteCards = 3, WriteZones = 4, WriteLevels = 5 };
enum { KorvanelRegistrar = 1, KorvanelStaff = 2 };
enum { ReadParams = 2, ReadCards = 3, ReadZones = 4 };
enum { KorvanelEvents = 3, KorvanelAllEvents = 4 };

const QString StaffPrefix = QStringLiteral("Персонал:");

} // namespace

TFormConfigCommands::TFormConfigCommands(Mode mode, const TConfigTarget &target) : m_mode(mode), m_target(target)
{
    const bool writing = mode == Mode::Write;
    const QString prompt = writing ? QStringLiteral("Записать конфигурацию в аппаратуру")
                                   : QStringLiteral("Прочитать конфигурацию из аппаратуры");
    m_box = CreateAppMessageDialog(prompt + QStringLiteral(" ?"), QMessageBox::Question,
                                   QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
    m_box->setObjectName(writing ? QStringLiteral("FormWriteConfig") : QStringLiteral("FormReadConfig"));
    auto *group = new QGroupBox(writing ? QStringLiteral("Записать") : QStringLiteral("Прочитать"));
    auto *layout = new QVBoxLayout(group);
    m_list = new QListWidget(group);
    m_list->setProperty("Tag", target.controllerKind);
    layout->addWidget(m_list);

    const bool korvanel = target.controllerKind == KorvanelKind;
    // Row 0 names either the panel, and can be unticked, or all hardware, and is locked.
    // panelObject later tells the two apart by the enabled flag alone. A portable reader gets the
    // panel form even when panelEnabled is false.
    const bool panelItem = korvanel || (!target.fromAllAction && target.panelEnabled);
    if (panelItem)
        addItem(target.panelCaption, true);
    else
        addItem(target.allCaption, true, false);
    if (korvanel && writing) {
        addItem(QStringLiteral("Регистратор: ") + target.registrar, true, false);
        addItem(StaffPrefix, false);
        m_staffButton = new QPushButton(QStringLiteral("..."), group);
        m_staffButton->setObjectName(QStringLiteral("ButtonStaff"));
        layout->addWidget(m_staffButton, 0, Qt::AlignRight);
        QObject::connect(m_staffButton, &QPushButton::clicked, m_list, [this] { ChooseStaff(); });
        QObject::connect(m_list, &QListWidget::itemDoubleClicked, m_list, [this] {
            if (m_list->currentRow() == KorvanelStaff)
                ChooseStaff();
        });
    } else if (korvanel) {
        for (const char *text : {"Всю конфигурацию", "Параметры оборудования", "События", "Вычитать все события"})
            addItem(QString::fromUtf8(text), QLatin1String(text) == QLatin1String("Всю конфигурацию"));
    } else {
        addItem(QStringLiteral("Всю конфигурацию"), true);
        addItem(QStringLiteral("Параметры оборудования"), false);
        addItem(QStringLiteral("Карты"), false);
        addItem(QStringLiteral("Временные зоны"), false);
        if (writing)
            addItem(QStringLiteral("Уровни доступа"), false);
    }
    // Connected only after every row exists: filling the list changes items too, and applyRules
    // would then look up rows not yet added. The direct call below applies the rules to the
    // initial ticks.
    QObject::connect(m_list, &QListWidget::itemChanged, m_list, [this] { applyRules(); });
    applyRules();
    m_list->setFixedHeight(m_list->sizeHintForRow(0) * (m_list->count() + 1));
    PlaceUnderPrompt(*m_box, group);
}

TFormConfigCommands::~TFormConfigCommands() = default;

void TFormConfigCommands::addItem(const QString &text, bool isChecked, bool enabled)
{
    auto *item = new QListWidgetItem(text, m_list);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsSelectable | (enabled ? Qt::ItemIsEnabled : Qt::NoItemFlags));
    item->setCheckState(isChecked ? Qt::Checked : Qt::Unchecked);
}

// A disabled row still reports its tick, so parts locked by the whole-configuration box count as
// ticked.
bool TFormConfigCommands::checked(int item) const
{
    return m_list->item(item)->checkState() == Qt::Checked;
}

void TFormConfigCommands::enable(int item, bool enabled)
{
    QListWidgetItem *it = m_list->item(item);
    it->setFlags(enabled ? it->flags() | Qt::ItemIsEnabled : it->flags() & ~Qt::ItemIsEnabled);
}

void TFormConfigCommands::SetChecked(int item, bool isChecked)
{
    m_list->item(item)->setCheckState(isChecked ? Qt::Checked : Qt::Unchecked);
}

// The boxes that a tick implies or excludes, on every tick and at the start.
void TFormConfigCommands::applyRules()
{
    // Changing a tick or a flag below emits itemChanged, which calls this method again; the flag
    // stops that recursion.
    if (m_updating)
        return;
    m_updating = true;
    const bool korvanel = m_target.controllerKind == KorvanelKind;
    if (m_mode == Mode::Write && !korvanel) {
        // Ticking the whole configuration ticks and locks the four parts. Unticking it unlocks
        // them but leaves them ticked, so the result is still one whole write until a part is
        // cleared; clearing the zones then gives 34, 17, 20.
        const bool all = checked(ItemAll);
        for (int i = WriteParams; i <= WriteLevels; ++i) {
            if (all)
                SetChecked(i, true);
            enable(i, !all);
        }
    } else if (m_mode == Mode::Read && korvanel) {
        const bool all = checked(ItemAll);
        for (int i : {int(ReadParams), int(KorvanelEvents)}) {
            if (all)
                SetChecked(i, true);
            enable(i, !all);
        }
        // Read after the loop, so that events just ticked by the whole-configuration box also
        // unlock the all-events row. Without events that row is cleared, and MISC falls back to
        // new events only.
        const bool events = checked(KorvanelEvents);
        if (!events)
            SetChecked(KorvanelAllEvents, false);
        enable(KorvanelAllEvents, events);
    } else if (m_mode == Mode::Read) {
        // Only the cards can be read back from the controllers of these kinds.
        for (int i : {int(ItemAll), int(ReadParams), int(ReadZones)}) {
            // This also undoes the whole-configuration tick set by the constructor, which would
            // otherwise make ReadCommands return CMD_READ_ALL.
            SetChecked(i, false);
            enable(i, false);
        }
        // Unticking the cards brings control back here and ticks them again, so this dialog yields
        // CMD_READ_CARDS alone.
        SetChecked(ReadCards, true);
        enable(ReadCards, true);
    }
    m_updating = false;
}

void TFormConfigCommands::ChooseStaff()
{
    if (!m_target.chooseStaff)
        return;
    const auto chosen = m_target.chooseStaff(m_staffId);
    // A cancelled choice or the same ID changes nothing, not even the tick of the staff row.
    if (!chosen || chosen->first == m_staffId)
        return;
    m_staffId = chosen->first;
    m_list->item(KorvanelStaff)->setText(StaffPrefix + QLatin1Char(' ') + chosen->second);
    // Without the tick KorvanelWriteCommand would ignore the chosen ID.
    SetChecked(KorvanelStaff, true);
}

QVariant TFormConfigCommands::panelObject() const
{
    // A locked row 0 is the all-hardware caption, and its tick must not be taken for a panel.
    const bool panelItem = m_list->item(ItemPanel)->flags() & Qt::ItemIsEnabled;
    if (!panelItem || !checked(ItemPanel))
        return QVariant();
    // An ID of 0 becomes null as well, so a row carries either a real panel ID or null.
    const QVariant id = m_target.panelId;
    return id.isNull() || id.toInt() == 0 ? QVariant() : id;
}

QList<TConfigCommandRow> TFormConfigCommands::Commands() const
{
    const QVariant pObject = panelObject();
    const bool korvanel = m_target.controllerKind == KorvanelKind;
    // cardTableOpen decides whether the chosen ID goes out as a card or as a key.
    if (m_mode == Mode::Write && korvanel)
        return {KorvanelWriteCommand(pObject, {checked(KorvanelStaff), m_staffId, m_target.cardTableOpen})};
    if (m_mode == Mode::Read && korvanel) {
        // The two false values fill cards and zones, which this dialog does not offer. The
        // initializers go by position, so they must follow the field order of TReadChoice.
        TReadChoice choice{checked(ItemAll), checked(ReadParams), false, false, checked(KorvanelEvents),
                           checked(KorvanelAllEvents)};
        return KorvanelReadCommands(pObject, choice);
    }
    QList<int> codes;
    if (m_mode == Mode::Write)
        codes = WriteCommands({checked(ItemAll), checked(WriteParams), checked(WriteCards), checked(WriteZones),
                               checked(WriteLevels)});
    else
        codes = ReadCommands({checked(ItemAll), checked(ReadParams), checked(ReadCards), checked(ReadZones)});
    QList<TConfigCommandRow> rows;
    // Only the code and the panel are set; misc, pKey and pCard stay 0 for ordinary controllers.
    for (int code : codes)
        rows << TConfigCommandRow{code, pObject};
    return rows;
}

QList<TConfigCommandRow> TFormConfigCommands::Execute()
{
    // The overlay goes also when an exception passes.
    struct Gray
    {
        Gray() { BeginGray(false); }
        ~Gray() { EndGray(false); }
    } gray;
    // The list outlives the closed dialog because m_box still holds it, so the ticks can be read
    // now. Cancel gives an empty list, as does OK on an ordinary write with no part ticked.
    return ShowFormModal(m_box.get(), 0) == QMessageBox::Ok ? Commands() : QList<TConfigCommandRow>();
}
