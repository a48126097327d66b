#pragma once
#include "DataLink.h"
#include "DataSet.h"

#include <QVariant>

#include <functional>

class Field;

// What the table tools ask of a control bound to a field: its field,
// whether it may change it, and to write what the user entered before the
// dataset posts. Controls that write at once have nothing pending.
class TDBControl
{
public:
    virtual ~TDBControl() = default;
    virtual Field *field() const = 0;
    // The name a value refused here is told under: the caption the form
    // gives the control, else its field's own.
    virtual QString refusalCaption() const;
    // Read-only by itself, by its field or by its dataset.
    virtual bool isReadOnlyEdit() const = 0;
    virtual void updateRecord() {}
    // Shows the field's value again and forgets what was typed (an edit
    // cancelled); nothing for controls that write at once.
    virtual void reset() {}
    // As updateRecord, for event handlers: a failure goes to the common
    // handler, as none may leave an event handler. False when it failed.
    bool updateRecordReported();
    // As updateRecordReported, when the focus has left the control: a value
    // refused there gives the focus back to the control, its typed text kept
    // and selected, so that the operator corrects it or cancels the row; the
    // row stays in edit and its field as it was.
    void updateRecordOnExit(QWidget *control);

private:
    bool m_reportingRefusal = false;
};

// Writes the text typed into the data control holding the focus (the first
// of the open edits: the focus has not left it, so it was not written yet).
// False when its field or row refused it, which the operator was told.
bool WriteFocusedControl();

// How many characters an edit of the field may take: a text column's size,
// so that the rest is never typed instead of being refused by the database
// at the save; unlimited for other fields and for a column shown through a
// converter ("Да" for 'T'), whose shown text is not the stored one.
int TypedLengthLimit(const Field *field);

// The link of a control to one field: `show` runs whenever the field's value
// may have changed (the dataset opened, moved or changed the record), and
// `update` before a post.
class FieldDataLink : public DataLink
{
public:
    FieldDataLink(std::function<void()> show, std::function<void()> update = {})
        : m_show(std::move(show)), m_update(std::move(update))
    {
    }

    Field *field() const { return m_field; }
    void setField(Field *field);
    // The field as the form captions it: a value refused names it so (the
    // column's own caption otherwise).
    void setCaption(const QString &caption) { m_caption = caption; }
    QString caption() const { return m_caption; }
    // The field, its dataset or `readOnly` forbid changing it.
    bool isReadOnly(bool readOnly) const;
    // The field's value, or null while the dataset is closed.
    QVariant value() const;
    // Stores a value, or a text through the field's set-text handler (the
    // dataset goes into edit first). A refused value leaves the field as it
    // was and the control as the operator left it.
    void write(const QVariant &value);
    void writeText(const QString &text);
    // The operator began typing over the current record (his first key
    // since the control showed the field), and whether what
    // he typed is still over it: a refresh that brings the same record again
    // (another operator saved it) must not drop a text not written yet, nor
    // one the record refused before it could be edited. The field's value
    // he saw then is kept: a text written over a value that another operator
    // stored meanwhile is refused and told once, the row left in edit with
    // the other's value, so that he saves his own again or cancels.
    void typingBegins();
    bool typedOverCurrentRecord() const;

protected:
    // The fields made at open are new at every open and gone at the close:
    // the field is found again by its name.
    void activeChanged() override;
    void dataSetChanged() override { m_show(); }
    void dataSetScrolled() override { m_show(); }
    void recordChanged(Field *field) override;
    void updateData() override
    {
        if (m_update)
            m_update();
    }

private:
    void writeKept(const std::function<void()> &write);
    void refuseIfChangedUnderTyping();
    void restore(const QVariant &before);

    std::function<void()> m_show;
    std::function<void()> m_update;
    Field *m_field = nullptr;
    QString m_fieldName;
    QString m_caption;
    bool m_quiet = false;
    Bookmark m_typedOn;
    QVariant m_typedOver; // the field's value when the typing began
};
