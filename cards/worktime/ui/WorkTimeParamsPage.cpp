/*
 * Builds a settings form and moves values between its controls and a parameter object held by
 * reference. The constructor creates the groups of controls, then bindControls fills two tables
 * that pair controls with member pointers; applying and cancelling both walk them. User signals
 * lead to setEdited, and the state of the two buttons doubles as the record of unsaved edits. The
 * constructor uses cancelling for the first display, so the tables must be filled before it. The
 * graph list stands outside the tables and is handled separately when applying, cancelling or
 * refilling.
 */
#include "WorkTimeParamsPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Shared by the report and time sheet groups so both give the same example: 30 of 60 minutes are
// 0.5 of an hour.
const QString decimalHint = QStringLiteral("(например, 7ч.30м. = 7,5ч.)");

// Returns the same pointer with its own type, so a control can be created, named and stored in one
// expression. The name goes through fromLatin1 and must therefore be plain Latin text.
template <typename Control> Control *named(Control *control, const char *name)
{
    control->setObjectName(QString::fromLatin1(name));
    return control;
}

// The box is created without a parent; the widget whose layout it is placed in becomes its owner.
QCheckBox *checkBox(const char *name, const QString &caption)
{
    return named(new QCheckBox(caption), name);
}

QRadioButton *radio(const char *name, const QString &caption)
{
    return named(new QRadioButton(caption), name);
}

// A group box whose radio buttons exclude each other only among themselves.
QGroupBox *pairBox(const QString &caption, QRadioButton *first, QRadioButton *second)
{
    auto *box = new QGroupBox(caption);
    auto *layout = new QHBoxLayout(box);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addStretch();
    // The group is a child of the box and is deleted with it. It only makes the buttons exclusive
    // and does not own them.
    auto *group = new QButtonGroup(box);
    group->addButton(first);
    group->addButton(second);
    return box;
}

// The row has no parent yet, so the caller must add it to another layout, which takes it over. The
// trailing stretch keeps the widgets together at the left.
QHBoxLayout *rowOf(std::initializer_list<QWidget *> widgets)
{
    auto *row = new QHBoxLayout;
    for (QWidget *widget : widgets)
        row->addWidget(widget);
    row->addStretch();
    return row;
}

} // namespace

// Keeps a reference to params, not a copy, so the object must outlive the page.
TWorkTimeParamsPage::TWorkTimeParamsPage(TWorkTimeParams &params, QWidget *parent) : QWidget(parent), m_params(params)
{
    setObjectName(QStringLiteral("TabSheetWTParams"));
    auto *content = new QWidget;
    auto *columns = new QHBoxLayout(content);
    auto *left = new QVBoxLayout;
    left->addWidget(createCalculation());
    left->addWidget(createWithoutGraph());
    left->addWidget(createFirstInLastOut());
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(createReports());
    right->addWidget(createTimeSheet());
    right->addStretch();
    columns->addLayout(left);
    columns->addLayout(right);
    columns->addStretch();
    auto *scroll = new QScrollArea;
    // The scroll area takes ownership of content, which already has its layout and groups at this
    // point.
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    ButtonApplyWTParams = named(new QPushButton(QStringLiteral("Применить")), "ButtonApplyWTParams");
    ButtonCancelWTParams = named(new QPushButton(QStringLiteral("Отменить")), "ButtonCancelWTParams");
    connect(ButtonApplyWTParams, &QPushButton::clicked, this, &TWorkTimeParamsPage::ButtonApplyWTParamsClick);
    connect(ButtonCancelWTParams, &QPushButton::clicked, this, &TWorkTimeParamsPage::ButtonCancelWTParamsClick);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonApplyWTParams);
    buttons->addWidget(ButtonCancelWTParams);

    auto *layout = new QVBoxLayout(this);
    // The stretch of 1 gives spare height to the scroll area. The buttons lie outside it and stay
    // in view while the parameters scroll.
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    // This needs every control created above, since it stores their pointers and connects their
    // signals. The next call walks the tables filled here; the other way round it would find them
    // empty and leave the boxes and texts without their values.
    bindControls();
    ButtonCancelWTParamsClick();
}

QWidget *TWorkTimeParamsPage::createCalculation()
{
    rbtnInIn = radio("rbtnInIn", QStringLiteral("Учитывать первый"));
    rbtn2InIn = radio("rbtn2InIn", QStringLiteral("Учитывать второй"));
    rbtnOutOut = radio("rbtnOutOut", QStringLiteral("Учитывать первый"));
    rbtn2OutOut = radio("rbtn2OutOut", QStringLiteral("Учитывать второй"));
    cbIncludeUpWork = checkBox("cbIncludeUpWork", QStringLiteral("Включать переработки"));
    cbIncludeUpWorkIn = checkBox("cbIncludeUpWorkIn", QStringLiteral("До"));
    cbIncludeUpWorkOut = checkBox("cbIncludeUpWorkOut", QStringLiteral("После смены"));
    cbIncludeUpWorkDinner = checkBox("cbIncludeUpWorkDinner", QStringLiteral("В перерыв"));
    cbExcludeDinner = checkBox("cbExcludeDinner", QStringLiteral("Вычитать время перерыва"));
    cbUnionWTIntervals = checkBox("cbUnionWTIntervals", QStringLiteral("Объединять время по дням"));
    cbByTFrom = checkBox("cbByTFrom", QStringLiteral("Учитывать по дате начала смены"));
    cbExcludeDopusk = checkBox("cbExcludeDopusk", QStringLiteral("Вычитать время допуска"));
    // Passes the box itself as a non-null sender, which marks the page as edited. setChecked does
    // not emit clicked, so loading values does not come through here.
    connect(cbIncludeUpWork, &QCheckBox::clicked, this, [this] { cbIncludeUpWorkClick(cbIncludeUpWork); });

    auto *box = new QGroupBox(QStringLiteral("Расчет"));
    auto *layout = new QVBoxLayout(box);
    auto *pairs = new QHBoxLayout;
    pairs->addWidget(pairBox(QStringLiteral("2 входа подряд"), rbtnInIn, rbtn2InIn));
    pairs->addWidget(pairBox(QStringLiteral("2 выхода подряд"), rbtnOutOut, rbtn2OutOut));
    layout->addLayout(pairs);
    layout->addWidget(cbIncludeUpWork);
    auto *parts = rowOf({cbIncludeUpWorkIn, cbIncludeUpWorkOut, cbIncludeUpWorkDinner});
    // Indents the three parts by 20 pixels to show that they depend on the box above.
    parts->insertSpacing(0, 20);
    layout->addLayout(parts);
    for (QWidget *check : {cbExcludeDinner, cbUnionWTIntervals, cbByTFrom, cbExcludeDopusk})
        layout->addWidget(check);
    return box;
}

QWidget *TWorkTimeParamsPage::createWithoutGraph()
{
    rbtnUseDefWG = radio("rbtnUseDefWG", QStringLiteral("Использовать график:"));
    rbtnSkipWithoutWG = radio("rbtnSkipWithoutWG", QStringLiteral("Пропускать"));
    DBLookupComboBoxWG = named(new QComboBox, "DBLookupComboBoxWG");
    DBLookupComboBoxWG->setMinimumWidth(180);
    ButtonWG = named(new QToolButton, "ButtonWG");
    ButtonWG->setText(QStringLiteral("X"));
    ButtonWG->setToolTip(QStringLiteral("Очистить"));
    connect(ButtonWG, &QToolButton::clicked, this, &TWorkTimeParamsPage::ButtonWGClick);

    auto *box = new QGroupBox(QStringLiteral("Сотрудники без графика"));
    auto *layout = new QVBoxLayout(box);
    layout->addLayout(rowOf({rbtnUseDefWG, DBLookupComboBoxWG, ButtonWG}));
    layout->addWidget(rbtnSkipWithoutWG);
    // The list and its clearing button stand beside the first radio button, a layout pairBox does
    // not offer, so the exclusive group is made here.
    auto *group = new QButtonGroup(box);
    group->addButton(rbtnUseDefWG);
    group->addButton(rbtnSkipWithoutWG);
    return box;
}

QWidget *TWorkTimeParamsPage::createFirstInLastOut()
{
    cbExcludeDinnerFIFO = checkBox("cbExcludeDinnerFIFO", QStringLiteral("Вычитать время перерыва"));
    cbNullInByWGFromFIFO = checkBox("cbNullInByWGFromFIFO", QStringLiteral("\"уже был\" = начало смены"));
    cbNullOutByWGToFIFO = checkBox("cbNullOutByWGToFIFO", QStringLiteral("\"не уходил\" = окончание смены"));
    auto *box = new QGroupBox(QStringLiteral("Первый приход - последний уход"));
    auto *layout = new QVBoxLayout(box);
    for (QWidget *check : {cbExcludeDinnerFIFO, cbNullInByWGFromFIFO, cbNullOutByWGToFIFO})
        layout->addWidget(check);
    return box;
}

QWidget *TWorkTimeParamsPage::createReports()
{
    cbCardSummary = checkBox("cbCardSummary", QStringLiteral("По людям"));
    cbFirmSummary = checkBox("cbFirmSummary", QStringLiteral("По фирмам"));
    cbDepSummary = checkBox("cbDepSummary", QStringLiteral("По отделам"));
    rbtnSortByFIO = radio("rbtnSortByFIO", QStringLiteral("ФИО"));
    rbtnSortByTabN = radio("rbtnSortByTabN", QStringLiteral("Таб.№"));
    cbFloatHour = checkBox("cbFloatHour", QStringLiteral("Десятичные значения часов"));
    auto *box = new QGroupBox(QStringLiteral("Отчеты"));
    auto *layout = new QVBoxLayout(box);
    auto *summaries = new QGroupBox(QStringLiteral("Итоги"));
    auto *summaryRow = new QHBoxLayout(summaries);
    for (QWidget *check : {cbCardSummary, cbFirmSummary, cbDepSummary})
        summaryRow->addWidget(check);
    summaryRow->addStretch();
    layout->addWidget(summaries);
    layout->addWidget(pairBox(QStringLiteral("Сортировка"), rbtnSortByFIO, rbtnSortByTabN));
    layout->addWidget(cbFloatHour);
    layout->addWidget(new QLabel(decimalHint));
    return box;
}

QWidget *TWorkTimeParamsPage::createTimeSheet()
{
    cbDigitalHour = checkBox("cbDigitalHour", QStringLiteral("Десятичные значения часов"));
    cbFIOFull = checkBox("cbFIOFull", QStringLiteral("ФИО полностью"));
    EditYavka = named(new QLineEdit, "EditYavka");
    EditVihodhoy = named(new QLineEdit, "EditVihodhoy");
    EditPropusk = named(new QLineEdit, "EditPropusk");
    EditProgul = named(new QLineEdit, "EditProgul");
    auto *box = new QGroupBox(QStringLiteral("Табель учета рабочего времени"));
    auto *layout = new QVBoxLayout(box);
    layout->addWidget(cbDigitalHour);
    layout->addWidget(new QLabel(decimalHint));
    layout->addWidget(cbFIOFull);
    auto *codes = new QFormLayout;
    // The first entry is spelled as std::pair to fix the element type for the braced entries after
    // it.
    for (const auto &[caption, edit] : {std::pair{"Явка:", EditYavka},
                                        {"Выходной:", EditVihodhoy},
                                        {"Пропуск:", EditPropusk},
                                        {"Прогул:", EditProgul}}) {
        // Limits only the width of the field, not the length of the text.
        edit->setMaximumWidth(60);
        codes->addRow(QString::fromUtf8(caption), edit);
    }
    layout->addLayout(codes);
    return box;
}

// One table of every control and its value, for applying and cancelling
// alike. A radio button's partner is set to the negation on cancel; a
// partner stored as a value of its own is read on apply as well.
void TWorkTimeParamsPage::bindControls()
{
    using P = TWorkTimeParams;
    // Order matters for rbtnSkipWithoutWG and rbtnSortByTabN: their own entries come before the
    // entries naming them as partners, so on cancel the partner rule has the last word. If
    // UseDefWG and SkipWithoutWG are both stored as true, the second is checked first, then
    // rbtnUseDefWG takes the check over. If both are false, the negation checks rbtnSkipWithoutWG.
    // Either way one button of the pair ends up checked.
    m_bools = {{rbtnSkipWithoutWG, &P::SkipWithoutWG, nullptr},
               {rbtnSortByTabN, &P::SortByTabN, nullptr},
               {rbtnInIn, &P::In1In2AsIn1, rbtn2InIn},
               {rbtnOutOut, &P::Out1Out2AsOut1, rbtn2OutOut},
               {cbIncludeUpWork, &P::IncludeUpWork, nullptr},
               {cbIncludeUpWorkIn, &P::IncludeUpWorkIn, nullptr},
               {cbIncludeUpWorkOut, &P::IncludeUpWorkOut, nullptr},
               {cbIncludeUpWorkDinner, &P::IncludeUpWorkDinner, nullptr},
               {cbExcludeDinner, &P::ExcludeDinner, nullptr},
               {cbUnionWTIntervals, &P::UnionWTIntervals, nullptr},
               {cbByTFrom, &P::ByTFrom, nullptr},
               {cbExcludeDopusk, &P::ExcludeDopusk, nullptr},
               {rbtnUseDefWG, &P::UseDefWG, rbtnSkipWithoutWG},
               {cbExcludeDinnerFIFO, &P::ExcludeDinnerFIFO, nullptr},
               {cbNullInByWGFromFIFO, &P::NullInByWGFromFIFO, nullptr},
               {cbNullOutByWGToFIFO, &P::NullOutByWGToFIFO, nullptr},
               {cbCardSummary, &P::CardSummary, nullptr},
               {cbFirmSummary, &P::FirmSummary, nullptr},
               {cbDepSummary, &P::DepSummary, nullptr},
               {rbtnSortByFIO, &P::SortByFIO, rbtnSortByTabN},
               {cbFloatHour, &P::FloatHour, nullptr},
               {cbDigitalHour, &P::DigitalHour, nullptr},
               {cbFIOFull, &P::FIOFull, nullptr}};
    m_texts = {{EditYavka, &P::Yavka}, {EditVihodhoy, &P::Vihodhoy}, {EditPropusk, &P::Propusk}, {EditProgul, &P::Progul}};
    // Only the operator's changes edit the page: these signals do not come
    // from the page's own setting of the controls.
    for (const BoolControl &control : m_bools)
        connect(control.button, &QAbstractButton::clicked, this, &TWorkTimeParamsPage::ButtonWTParamsClick);
    // These two partners have no entry of their own in m_bools, so the loop above does not connect
    // them. The other two partners have one.
    for (QRadioButton *partner : {rbtn2InIn, rbtn2OutOut})
        connect(partner, &QAbstractButton::clicked, this, &TWorkTimeParamsPage::ButtonWTParamsClick);
    for (const TextControl &control : m_texts)
        connect(control.edit, &QLineEdit::textEdited, this, &TWorkTimeParamsPage::ButtonWTParamsClick);
    // activated is emitted for a user's choice, not for setCurrentIndex, so refilling the list in
    // SetGraphs does not mark the page as edited.
    connect(DBLookupComboBoxWG, &QComboBox::activated, this, &TWorkTimeParamsPage::ButtonWTParamsClick);
}

void TWorkTimeParamsPage::SetGraphs(const std::vector<std::pair<int, QString>> &graphs)
{
    // Must be read before clear() drops the item data. On an edited page the unsaved choice is
    // kept; otherwise the stored value is used. The constructor runs with an empty list, so a
    // stored graph 5 is not found then and appears only once this method adds an item with id 5.
    const QVariant chosen = ButtonApplyWTParams->isEnabled() ? DBLookupComboBoxWG->currentData() : QVariant(m_params.DefaultWG);
    DBLookupComboBoxWG->clear();
    for (const auto &[id, name] : graphs)
        DBLookupComboBoxWG->addItem(name, id);
    // Adding the first item to an empty list makes it current, so the index is set even when
    // findData returns -1, which shows no choice.
    DBLookupComboBoxWG->setCurrentIndex(DBLookupComboBoxWG->findData(chosen));
}

// Writes every bound value, changed or not. The callback comes last, when all values are in place
// and the buttons are already disabled.
void TWorkTimeParamsPage::ButtonApplyWTParamsClick()
{
    for (const BoolControl &control : m_bools)
        m_params.*control.value = control.button->isChecked();
    // No choice is stored as 0. On cancel, 0 gives an empty choice again unless a graph has that
    // id.
    m_params.DefaultWG = DBLookupComboBoxWG->currentIndex() < 0 ? 0 : DBLookupComboBoxWG->currentData().toInt();
    for (const TextControl &control : m_texts)
        m_params.*control.value = control.edit->text();
    setEdited(false);
    // The callback is optional; calling an empty std::function would throw.
    if (applied)
        applied();
}

// Discards unsaved edits. The overtime parts are adjusted after the loop because their state
// depends on the cbIncludeUpWork value set there.
void TWorkTimeParamsPage::ButtonCancelWTParamsClick()
{
    for (const BoolControl &control : m_bools) {
        // An exclusive group ignores unchecking its checked button. With rbtnInIn checked and
        // In1In2AsIn1 false, this call changes nothing; checking the partner rbtn2InIn below is
        // what clears it.
        control.button->setChecked(m_params.*control.value);
        if (control.partner)
            control.partner->setChecked(!(m_params.*control.value));
    }
    DBLookupComboBoxWG->setCurrentIndex(DBLookupComboBoxWG->findData(m_params.DefaultWG));
    for (const TextControl &control : m_texts)
        control.edit->setText(m_params.*control.value);
    // A part of overtime stored on while overtime is off shows off and
    // disabled; its value stays until the next "Применить".
    cbIncludeUpWorkClick(nullptr);
    setEdited(false);
}

// Does not compare with the stored values: a change undone by hand still counts as an edit until
// it is applied or cancelled.
void TWorkTimeParamsPage::ButtonWTParamsClick()
{
    setEdited(true);
}

// The sender serves only as a flag and is not otherwise used. Switching overtime off clears the
// parts; switching it on again enables them but leaves them unchecked, so earlier ticks must be
// set again or brought back by cancelling.
void TWorkTimeParamsPage::cbIncludeUpWorkClick(QObject *sender)
{
    for (QCheckBox *part : {cbIncludeUpWorkIn, cbIncludeUpWorkOut, cbIncludeUpWorkDinner}) {
        part->setEnabled(cbIncludeUpWork->isChecked());
        if (!part->isEnabled())
            part->setChecked(false);
    }
    if (sender)
        setEdited(true);
}

void TWorkTimeParamsPage::ButtonWGClick()
{
    // Setting the index in code does not emit activated, so the edit is marked explicitly on the
    // next line.
    DBLookupComboBoxWG->setCurrentIndex(-1);
    setEdited(true);
}

// There is no separate edited field. SetGraphs reads the state of ButtonApplyWTParams, so enabling
// that button for another reason would change which graph it keeps.
void TWorkTimeParamsPage::setEdited(bool edited)
{
    ButtonApplyWTParams->setEnabled(edited);
    ButtonCancelWTParams->setEnabled(edited);
}
