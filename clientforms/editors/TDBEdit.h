#pragma once
#include "TMaskEdit.h"

#include "DataLink.h"

class Field;

// An edit bound to a field of a dataset: it shows the field's text, takes
// the field's edit mask, and writes a typed text into the field when the
// focus leaves it or before the dataset posts. Read-only while the dataset
// cannot be modified or the field is read-only.
class TDBEdit : public TMaskEdit
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    Field *field() const { return m_field; }
    void setField(Field *field);
    // Read-only by itself, by its field or by its dataset.
    bool isReadOnlyEdit() const;

    // Writes a typed text into the field (the dataset goes into edit first);
    // nothing when the text was not typed. Failures of the field propagate.
    void updateRecord();
    // Shows the field's text again and forgets what was typed.
    void reset();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    class Link : public DataLink
    {
    public:
        explicit Link(TDBEdit *edit) : m_edit(edit) {}

    protected:
        void activeChanged() override { m_edit->reset(); }
        void dataSetChanged() override { m_edit->reset(); }
        void dataSetScrolled() override { m_edit->reset(); }
        void recordChanged(Field *field) override;
        void updateData() override { m_edit->updateRecord(); }

    private:
        TDBEdit *m_edit;
    };

    Link m_link{this};
    Field *m_field = nullptr;
};
