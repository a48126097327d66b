#pragma once
#include "TMaskEdit.h"

#include "TDBControl.h"

// An edit bound to a field of a dataset: it shows the field's text, takes
// the field's edit mask, and writes a typed text into the field when the
// focus leaves it or before the dataset posts. Read-only while the dataset
// cannot be modified or the field is read-only.
class TDBEdit : public TMaskEdit, public TDBControl
{
    Q_OBJECT
public:
    explicit TDBEdit(QWidget *parent = nullptr);
    ~TDBEdit() override;

    Field *field() const override { return m_link.field(); }
    void setField(Field *field);
    // The caption a refused value names (the form's label of the edit).
    void setCaption(const QString &caption) { m_link.setCaption(caption); }
    QString refusalCaption() const override
    {
        return m_link.caption().isEmpty() ? TDBControl::refusalCaption() : m_link.caption();
    }
    bool isReadOnlyEdit() const override { return m_link.isReadOnly(isReadOnly()); }

    // Writes a typed text into the field (the dataset goes into edit first);
    // nothing when the text was not typed. Failures of the field propagate.
    void updateRecord() override;
    // Shows the field's text again and forgets what was typed.
    void reset() override;

protected:
    void focusOutEvent(QFocusEvent *event) override;
    // A paste longer than the field holds is cut to what it holds, and the
    // operator told so: nothing of it goes without a word.
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The dataset changed under the edit: another record is shown afresh,
    // while what was typed over this record stays to be written.
    void showChange();

    FieldDataLink m_link{[this] { showChange(); }, [this] { updateRecord(); }};
    bool m_typing = false; // keys typed since the field's text was shown or written
};
