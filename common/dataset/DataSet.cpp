/*
 * Runs the life of a dataset: opening, moving, editing, posting and deleting, with the storage
 * left to the internal methods and getRecord of a subclass. The subclass holds a cursor and this
 * class the active record with its BOF and EOF flags; internalSetToRecord brings the cursor back
 * to that record before a step, and resync reads the record again after a change. Edits go into a
 * separate buffer until internalPost takes them. Moves pass through checkBrowseMode, which first
 * posts or cancels a pending edit. Links hear of changes through notify, which holds them back
 * while controls are disabled.
 */
#include "DataSet.h"

#include "DataLink.h"
#include "EAbort.h"

#include <algorithm>

namespace {

// Faults of a program's own steps, which an operator may still meet in a
// window: told in the programs' language like every other message.
QString notEditingText()
{
    return QStringLiteral("Запись не открыта для изменения: значение не записано.");
}

QString readOnlyText()
{
    return QStringLiteral("Таблица открыта только для чтения: изменить её нельзя.");
}

} // namespace

DataSet::DataSet(QObject *parent) : QObject(parent) {}

DataSet::~DataSet()
{
    // Works on a copy, since setDataSet(nullptr) calls back into removeLink and shrinks m_links.
    // It also clears the link's pointer, so a link that outlives the dataset does not reach for it
    // later.
    for (DataLink *link : std::vector<DataLink *>(m_links))
        link->setDataSet(nullptr);
}

void DataSet::checkActive() const
{
    if (!isActive())
        throw EDataSetError("Cannot perform this operation on a closed dataset");
}

void DataSet::setState(DataSetState state)
{
    const bool editing = m_state == DataSetState::Edit || m_state == DataSetState::Insert;
    m_state = state;
    const bool nowEditing = state == DataSetState::Edit || state == DataSetState::Insert;
    // A switch between Edit and Insert is not reported. The other methods that set m_state
    // directly, such as calculateFields, send no editingChanged at all.
    if (editing != nowEditing)
        notify(&DataLink::editingChanged);
}

void DataSet::clearRecord()
{
    m_current = newRecord();
    m_current.flag = Record::Flag::BeforeFirst;
    // Both flags set mean there is no record: a loop of first() and next() until eof() then ends
    // before its first pass.
    m_bof = m_eof = true;
}

void DataSet::open()
{
    if (isActive())
        return;
    fireEvent(beforeOpen);
    try {
        internalOpen();
    } catch (...) {
        internalClose();
        m_fieldList.clear();
        m_autoFields.clear();
        throw;
    }
    m_state = DataSetState::Browse;
    // The first record is read before the links are told, so that they find it when activeChanged
    // arrives.
    goToEnd(false);
    notify(&DataLink::activeChanged);
    fireEvent(afterOpen);
}

void DataSet::close()
{
    if (!isActive())
        return;
    fireEvent(beforeClose);
    // Closing drops a pending edit; a caller who wants it kept posts first.
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        cancel();
    beforeInternalClose();
    internalClose();
    m_state = DataSetState::Inactive;
    m_autoFields.clear();
    m_fieldList.clear();
    // The fields made for the columns are gone with the closing; the list goes back to those added
    // with addField.
    for (const auto &field : m_fields)
        m_fieldList << field.get();
    clearRecord();
    notify(&DataLink::activeChanged);
    fireEvent(afterClose);
}

void DataSet::scrolled(const std::function<void()> &move)
{
    // A pending edit is settled before beforeScroll fires, so the handler and the move both work
    // in browse. Whatever throws before move() leaves the position as it was.
    checkBrowseMode();
    fireEvent(beforeScroll);
    move();
    notify(&DataLink::dataSetScrolled);
    fireEvent(afterScroll);
}

void DataSet::first()
{
    scrolled([this] { goToEnd(false); });
}

void DataSet::last()
{
    scrolled([this] { goToEnd(true); });
}

// The first (last) record becomes active with BOF (EOF) set; none: empty.
void DataSet::goToEnd(bool last)
{
    // The cursor goes just outside the rows, so that one step inwards reads the end record. A
    // record found clears only the opposite flag: after first() BOF stays set and EOF does not.
    last ? internalLast() : internalFirst();
    clearRecord();
    Record record;
    if (getRecord(record, last ? GetMode::Prior : GetMode::Next) == GetResult::Ok) {
        m_current = record;
        (last ? m_bof : m_eof) = false;
    }
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

// Returns the signed number of records passed. With five records and the third active, moveBy(4)
// reads the fourth and fifth, fails on the next step, sets EOF and returns 2. Reaching the last
// record alone does not set EOF; only a step beyond it does, so loops until eof() still see that
// record.
int DataSet::moveBy(int distance)
{
    checkActive();
    int moved = 0;
    // At the end already: no scroll events are sent and a pending edit stays open.
    if ((distance > 0 && m_eof) || (distance < 0 && m_bof))
        return 0;
    scrolled([&] {
        const GetMode mode = distance > 0 ? GetMode::Next : GetMode::Prior;
        m_bof = m_eof = false;
        while (moved != distance) {
            // Each step counts from the active record, wherever the subclass's cursor was left.
            internalSetToRecord(m_current);
            Record record;
            if (getRecord(record, mode) != GetResult::Ok) {
                (distance > 0 ? m_eof : m_bof) = true;
                internalSetToRecord(m_current); // stay on the last record read
                break;
            }
            m_current = record;
            m_bof = m_eof = false;
            moved += distance > 0 ? 1 : -1;
        }
    });
    return moved;
}

Bookmark DataSet::bookmark() const
{
    if (!isActive() || isEmpty())
        return {};
    return bookmarkOf(activeRecord());
}

void DataSet::gotoBookmark(const Bookmark &bookmark)
{
    checkActive();
    // bookmark() gives an invalid one for an empty dataset, so going back to it does nothing.
    if (!bookmark.isValid())
        return;
    scrolled([&] {
        // Should the bookmark's record be gone, the cursor stays on the active record; the scroll
        // events are sent all the same.
        internalSetToRecord(m_current);
        if (internalGotoBookmark(bookmark))
            resync();
    });
}

int DataSet::compareBookmarks(const Bookmark &a, const Bookmark &b) const
{
    // An invalid bookmark compares as equal to any other. Otherwise position alone decides, which
    // in TClientDataSet is the order of insertion, whatever the current index.
    if (!a.isValid() || !b.isValid() || a.position == b.position)
        return 0;
    return a.position < b.position ? -1 : 1;
}

void DataSet::refresh()
{
    checkBrowseMode();
    fireEvent(beforeRefresh);
    internalSetToRecord(m_current);
    internalRefresh();
    resync();
    fireEvent(afterRefresh);
}

void DataSet::resync()
{
    Record record;
    // Takes the record under the cursor, else the next, else the previous. After the last of three
    // rows is deleted the cursor is at 2 with two rows left: Current and Next fail, and Prior
    // reads row 1. Only when all three fail is the dataset shown as empty.
    bool found = getRecord(record, GetMode::Current) == GetResult::Ok;
    if (!found)
        found = getRecord(record, GetMode::Next) == GetResult::Ok || getRecord(record, GetMode::Prior) == GetResult::Ok;
    if (found) {
        m_current = record;
        m_bof = m_eof = false;
    } else {
        clearRecord();
    }
    notify(&DataLink::dataSetChanged);
}

void DataSet::checkBrowseMode()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    // Asked before m_modified is tested: text still waiting in a control may be the only change.
    notify(&DataLink::updateData);
    // An edit or insert nobody changed is cancelled, so moving off an untouched new record stores
    // nothing.
    if (m_modified)
        post();
    else
        cancel();
}

void DataSet::edit()
{
    if (m_state == DataSetState::Edit || m_state == DataSetState::Insert)
        return;
    checkActive();
    if (!canModify())
        throw EDataSetError(readOnlyText());
    // With no record to change, editing starts a new one.
    if (isEmpty()) {
        insert();
        return;
    }
    fireEvent(beforeEdit);
    internalEdit();
    // Changes go into this copy while m_current stays as read, so a cancel has nothing to undo in
    // it.
    m_edit = m_current;
    m_modified = false;
    setState(DataSetState::Edit);
    fireEvent(afterEdit);
}

void DataSet::insert()
{
    checkBrowseMode();
    if (!canModify())
        throw EDataSetError(readOnlyText());
    fireEvent(beforeInsert);
    internalInsert();
    m_edit = newRecord();
    // The state comes first, because setFieldValue accepts values for data fields only in Edit or
    // Insert, and doOnNewRecord may set defaults.
    setState(DataSetState::Insert);
    calculateFields(m_edit);
    doOnNewRecord();
    // Defaults do not count as a change: checkBrowseMode cancels a new record that holds nothing
    // else.
    m_modified = false;
    notifyRecordChanged(nullptr);
    fireEvent(afterInsert);
}

void DataSet::append()
{
    // The same as an insert here; where the record ends up is decided by the subclass's
    // internalPost.
    insert();
}

void DataSet::post()
{
    checkActive();
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert) {
        postOutsideEditing();
        return;
    }
    // The controls write their text first, then doBeforePost may fill in more, and only then are
    // required fields tested. A throw up to here leaves the edit open with its values.
    notify(&DataLink::updateData);
    doBeforePost();
    for (Field *field : std::as_const(m_fieldList))
        if (!field->isCalculated() && field->isRequired() && field->isNull())
            throw EDataSetError(QStringLiteral("Field '%1' must have a value").arg(field->fieldName()));
    postWithErrorEvent();
    doAfterPost();
}

void DataSet::postWithErrorEvent()
{
    for (;;) {
        try {
            // Empty events are passed because the steps before and after a post lie outside this
            // loop: a Retry repeats the write alone, not doBeforePost.
            leaveEditing(Event(), &DataSet::internalPost, Event());
            return;
        } catch (const EAbort &) {
            // An abort is passed on without asking onPostError.
            throw;
        } catch (const std::exception &error) {
            if (!onPostError)
                throw;
            switch (onPostError(*this, error)) {
            // Continues the outer loop, not the switch, and so tries the write again with the same
            // edit buffer.
            case PostErrorAction::Retry: continue;
            case PostErrorAction::Abort: throw EAbort();
            // Still inside the catch block, so this rethrows the original error with its type.
            case PostErrorAction::Fail: throw;
            }
        }
    }
}

void DataSet::cancel()
{
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        return;
    leaveEditing(beforeCancel, &DataSet::internalCancel, afterCancel);
}

// Ends an edit or insert by posting or cancelling it, back in browse.
void DataSet::leaveEditing(const Event &before, void (DataSet::*work)(), const Event &after)
{
    // If the event or the work throws, the lines below are skipped: state, edit buffer and
    // m_modified stay, and the user can correct the record or cancel. Only after success does the
    // state go to browse, and resync then reads the record as the subclass holds it.
    fireEvent(before);
    (this->*work)();
    m_modified = false;
    setState(DataSetState::Browse);
    resync();
    fireEvent(after);
}

void DataSet::remove()
{
    checkActive();
    // A new record is not stored yet, so giving it up is all there is to delete.
    if (m_state == DataSetState::Insert) {
        cancel();
        return;
    }
    if (isEmpty())
        throw EDataSetError("Cannot perform this operation on an empty dataset");
    if (!canModify())
        throw EDataSetError(readOnlyText());
    // Changes to the record are posted before it is deleted, so an error in that post also stops
    // the deletion.
    checkBrowseMode();
    fireEvent(beforeDelete);
    internalSetToRecord(m_current);
    internalDelete();
    resync();
    fireEvent(afterDelete);
}

Field *DataSet::addField(const QString &name, FieldType type, FieldKind kind, int size)
{
    // Field numbers and the size of a record's value lists are fixed by bindFields at opening, so
    // the set of fields may change only while closed.
    if (isActive())
        throw EDataSetError("Cannot add fields to an open dataset");
    // Names are compared without case: "Id" and "ID" cannot both be added.
    if (findField(name))
        throw EDataSetError(QStringLiteral("Duplicate field name '%1'").arg(name));
    m_fields.push_back(std::make_unique<Field>(this, name, type, kind, size));
    m_fieldList << m_fields.back().get();
    return m_fields.back().get();
}

void DataSet::removeField(Field *field)
{
    if (isActive())
        throw EDataSetError("Cannot remove fields from an open dataset");
    const auto owned = std::find_if(m_fields.begin(), m_fields.end(), [&](const auto &f) { return f.get() == field; });
    if (owned == m_fields.end())
        throw EDataSetError("The field does not belong to the dataset");
    m_fieldList.removeOne(field);
    // Destroys the field: pointers handed out by addField are dead from here on.
    m_fields.erase(owned);
}

Field *DataSet::findField(const QString &name) const
{
    for (Field *field : m_fieldList)
        if (field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field;
    return nullptr;
}

Field *DataSet::fieldByName(const QString &name) const
{
    Field *field = findField(name);
    if (!field)
        throw EDataSetError(QStringLiteral("Field '%1' not found").arg(name));
    return field;
}

const Field *DataSet::findCalculated(const QString &name) const
{
    // Searches m_fields, as bindFields has just emptied the list findField uses.
    for (const auto &field : m_fields)
        if (field->isCalculated() && field->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

void DataSet::bindFields(const QList<FieldDef> &defs)
{
    // One data field added by hand is enough to keep columns without a field of their own out of
    // the list; with none, each column gets a field for as long as the dataset is open.
    const bool persistentData = std::any_of(m_fields.begin(), m_fields.end(),
                                            [](const auto &f) { return !f->isCalculated(); });
    m_fieldList.clear();
    if (!persistentData) {
        for (const FieldDef &def : defs) {
            // A calculated or look-up field of the column's name shows in its place.
            if (findCalculated(def.name))
                continue;
            m_autoFields.push_back(std::make_unique<Field>(this, def.name, def.type, FieldKind::Data, def.size));
            m_autoFields.back()->m_fixedChar = def.charColumn;
            m_fieldList << m_autoFields.back().get();
        }
    }
    // Data and calculated fields are numbered apart: the first index Record::values, the second
    // Record::calc. With columns ID, NAME, SUM, an added NAME and a calculated TOTAL, NAME gets 1
    // and TOTAL 0.
    int calc = 0;
    for (const auto &field : m_fields) {
        m_fieldList << field.get();
        if (field->isCalculated())
            field->m_fieldNo = calc++;
    }
    for (Field *field : std::as_const(m_fieldList)) {
        if (field->isCalculated())
            continue;
        const auto def = std::find_if(defs.begin(), defs.end(), [&](const FieldDef &d) {
            return d.name.compare(field->fieldName(), Qt::CaseInsensitive) == 0;
        });
        if (def == defs.end())
            throw EDataSetError(QStringLiteral("Field '%1' not found").arg(field->fieldName()));
        field->m_fieldNo = int(def - defs.begin());
        field->m_charColumn = def->charColumn;
        field->m_precision = def->precision;
        if (def->readOnly)
            field->m_readOnly = true;
    }
    // Counts all columns, also those without a field, since the values of a record follow the
    // columns.
    m_dataFieldCount = int(defs.size());
    m_calcCount = calc;
}

Record DataSet::newRecord() const
{
    Record record;
    // A list of that many invalid variants, so every field of a new record reads as null.
    record.values = QVariantList(m_dataFieldCount);
    record.calc = QVariantList(m_calcCount);
    return record;
}

const Record &DataSet::windowRecord(int) const
{
    throw EDataSetError(QStringLiteral("%1: no record window").arg(objectName()));
}

const Record &DataSet::activeRecord() const
{
    // A view's row is read as it is stored, also while another record is
    // edited: the edit buffer belongs to the active record only.
    if (m_viewRecord && m_state != DataSetState::CalcFields)
        return *m_viewRecord;
    switch (m_state) {
    case DataSetState::Edit:
    case DataSetState::Insert:
        return m_edit;
    case DataSetState::CalcFields:
        return *m_calcRecord;
    default:
        return m_current;
    }
}

namespace {

// Shows one record as the active one for the length of a call.
class ViewRecord
{
public:
    // The earlier pointer is kept so that views can nest: a value read while another is being
    // worked out puts the outer record back. The destructor does so on an exception too. The
    // record must outlive this object.
    ViewRecord(const Record *&slot, const Record &record) : m_slot(slot), m_saved(slot) { slot = &record; }
    ~ViewRecord() { m_slot = m_saved; }

private:
    const Record *&m_slot;
    const Record *m_saved;
};

} // namespace

QVariant DataSet::valueIn(const Field &field, const Record &record) const
{
    // Makes the field read the given record; m_current, the flags and the cursor are left alone.
    const ViewRecord view(m_viewRecord, record);
    return field.value();
}

QString DataSet::textIn(const Field &field, const Record &record) const
{
    const ViewRecord view(m_viewRecord, record);
    return field.displayText();
}

QVariant DataSet::fieldValue(const Field &field) const
{
    if (!isActive() || field.m_fieldNo < 0)
        return QVariant();
    const Record &record = activeRecord();
    // value() gives an invalid variant for a number outside the list, so a short record reads as
    // null there.
    if (!field.isCalculated())
        return record.values.value(field.m_fieldNo);
    // Filling them touches only the record's calculated part and the state
    // for the length of the call: to the caller the dataset stays as it was.
    if (!record.calculated)
        const_cast<DataSet *>(this)->calculateFields(record);
    return record.calc.value(field.m_fieldNo);
}

void DataSet::setFieldValue(Field &field, const QVariant &value)
{
    // While calculated fields are being filled, their values go to the record in hand, with no
    // change flag and no notice to links. A data field cannot be set then and falls to the
    // exception below.
    if (m_state == DataSetState::CalcFields && field.isCalculated()) {
        m_calcRecord->calc[field.m_fieldNo] = value;
        return;
    }
    if (m_state != DataSetState::Edit && m_state != DataSetState::Insert)
        throw EDataSetError(notEditingText());
    if (field.isReadOnly() && !field.isCalculated())
        throw EDataSetError(QStringLiteral("Поле «%1» изменить нельзя: оно только для чтения.").arg(field.fieldName()));
    (field.isCalculated() ? m_edit.calc : m_edit.values)[field.m_fieldNo] = value;
    m_modified = true;
    // Each data write works out the whole calculated part anew, before the links hear of it, so
    // that they show matching values.
    if (!field.isCalculated())
        calculateFields(m_edit);
    notifyRecordChanged(&field);
}

void DataSet::calculateFields(const Record &record)
{
    // Set first: a handler that reads a field of the record being filled
    // sees what is filled so far.
    record.calculated = true;
    if (m_calcCount == 0)
        return;
    // A fresh list, so a field the handler leaves out becomes null instead of keeping its earlier
    // value.
    record.calc = QVariantList(m_calcCount);
    const DataSetState state = m_state;
    m_calcRecord = &record;
    m_state = DataSetState::CalcFields;
    try {
        // Look-ups come first, so that the onCalcFields handler can use their results.
        computeLookups(record);
        if (m_autoCalcFields || state == DataSetState::Edit || state == DataSetState::Insert)
            fireEvent(onCalcFields);
    } catch (...) {
        // The state is put back on failure too, or the dataset would stay in CalcFields.
        m_state = state;
        throw;
    }
    m_state = state;
}

void DataSet::computeLookups(const Record &record)
{
    for (Field *field : std::as_const(m_fieldList)) {
        // A look-up whose dataset is missing or closed stays null.
        if (field->kind() != FieldKind::Lookup || !field->lookupDataSet || !field->lookupDataSet->isActive())
            continue;
        QVariantList keys;
        // Read in the CalcFields state, so the keys come from the record being filled, not from
        // the current one.
        for (const QString &name : field->keyFields.split(';', Qt::SkipEmptyParts))
            keys << fieldByName(name)->value();
        // One key goes as a plain value and several as a list, the two forms valueList takes apart
        // again.
        const QVariant key = keys.size() == 1 ? keys.first() : QVariant(keys);
        record.calc[field->m_fieldNo] =
            field->lookupDataSet->lookup(field->lookupKeyFields, key, field->lookupResultField);
    }
}

namespace {

QVariantList valueList(const QVariant &values, qsizetype count)
{
    // For "A;B" a plain 5 becomes a list of one, which locate refuses because the counts differ.
    // For a single field the value is kept whole, even when it is a list.
    if (count > 1 && values.metaType().id() == QMetaType::QVariantList)
        return values.toList();
    return {values};
}

bool sameValue(const QVariant &field, const QVariant &wanted, bool caseInsensitive, bool partialKey)
{
    // Null matches only null.
    if (field.isNull() || wanted.isNull())
        return field.isNull() && wanted.isNull();
    // The case and partial options count only when the wanted value is text: "ab" with both finds
    // "ABC". Against a number field text is compared with the number's text, so a partial "1"
    // finds 12.
    if (wanted.metaType().id() != QMetaType::QString)
        return QVariant::compare(field, wanted) == QPartialOrdering::Equivalent;
    const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString text = field.toString();
    return partialKey ? text.startsWith(wanted.toString(), cs) : text.compare(wanted.toString(), cs) == 0;
}

} // namespace

// A plain scan from the first record; subclasses that can ask their source
// for the row override it.
bool DataSet::locate(const QString &keyFields, const QVariant &keyValues, bool caseInsensitive, bool partialKey)
{
    checkBrowseMode();
    const QStringList names = keyFields.split(';', Qt::SkipEmptyParts);
    const QVariantList values = valueList(keyValues, names.size());
    if (names.isEmpty() || values.size() != names.size())
        return false;
    const Bookmark start = bookmark();
    // The scan steps through many records; the links get one dataSetChanged at the end instead of
    // a notice for each.
    disableControls();
    const auto matches = [&] {
        for (qsizetype i = 0; i < names.size(); ++i)
            if (!sameValue(fieldByName(names[i])->value(), values[i], caseInsensitive, partialKey))
                return false;
        return true;
    };
    bool found = false;
    for (first(); !eof(); next()) {
        if ((found = matches()))
            break;
    }
    // Back to the start before the controls are enabled, so that the links see only the final
    // position.
    if (!found)
        gotoBookmark(start);
    enableControls();
    return found;
}

QVariant DataSet::lookup(const QString &keyFields, const QVariant &keyValues, const QString &resultFields)
{
    // A null key gives null without a scan, though locate itself would match a null field.
    if (!isActive() || keyValues.isNull())
        return QVariant();
    const Bookmark start = bookmark();
    disableControls();
    QVariant result;
    if (locate(keyFields, keyValues)) {
        QVariantList values;
        for (const QString &name : resultFields.split(';', Qt::SkipEmptyParts))
            values << fieldByName(name)->value();
        // One result field gives its plain value, several a list in the order named; with no match
        // the result stays null.
        result = values.size() == 1 ? values.first() : QVariant(values);
    }
    gotoBookmark(start);
    enableControls();
    return result;
}

void DataSet::disableControls()
{
    ++m_disableCount;
}

void DataSet::enableControls()
{
    // Pairs may nest: lookup and the locate inside it bring the count to 2, and only the outer
    // call, back at 0, tells the links. A surplus call at 0 does nothing.
    if (m_disableCount == 0 || --m_disableCount > 0 || !m_heldBack)
        return;
    // Cleared before the links are told, so that one which disables the controls again can have
    // changes held back anew.
    m_heldBack = false;
    notify(&DataLink::dataSetChanged);
}

void DataSet::notify(void (DataLink::*event)())
{
    // activeChanged is let through even now, since a link must not go on using a closed dataset.
    if (controlsDisabled() && event != &DataLink::activeChanged) {
        m_heldBack = true;
        return;
    }
    // Goes through a copy, as a link's handler may attach or detach links and so change m_links.
    for (DataLink *link : std::vector<DataLink *>(m_links))
        (link->*event)();
}

void DataSet::notifyRecordChanged(Field *field)
{
    if (controlsDisabled()) {
        m_heldBack = true;
        return;
    }
    for (DataLink *link : std::vector<DataLink *>(m_links))
        link->recordChanged(field);
}

void DataSet::removeLink(DataLink *link)
{
    // Does nothing for a link that is not in the list.
    m_links.erase(std::remove(m_links.begin(), m_links.end(), link), m_links.end());
}
