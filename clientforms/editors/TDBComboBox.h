#pragma once
#include "TDBControl.h"

#include <QComboBox>

// An editable combo box bound to a field: it shows the field's text and
// offers its items; what is typed or picked goes into the field (through
// the field's set-text handler) when the focus leaves or before the
// dataset posts. `changed` tells of every change the user makes.
// With fixed values (setValueItems) it is a list to pick from, not to type
// in: each item stands for a stored value, and a pick is stored at once.
class TDBComboBox : public QComboBox, public TDBControl
{
    Q_OBJECT
public:
    explicit TDBComboBox(QWidget *parent = nullptr);

    Field *field() const override { return m_link.field(); }
    void setField(Field *field) { m_link.setField(field); }
    bool isReadOnlyEdit() const override { return m_link.isReadOnly(false); }
    void updateRecord() override;
    void reset() override;
    // Typed or picked, not yet written to the field.
    bool isModified() const { return m_modified; }
    // The caption a refused value names (the form's label of the box).
    void setCaption(const QString &caption) { m_link.setCaption(caption); }
    QString refusalCaption() const override
    {
        return m_link.caption().isEmpty() ? TDBControl::refusalCaption() : m_link.caption();
    }

    struct TValueItem
    {
        QString text;
        int value;
    };
    void setValueItems(const QList<TValueItem> &items);

signals:
    void changed();

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    void userChanged();

    // The dataset changed under the box: what was typed over this record
    // stays to be written, another record is shown afresh.
    FieldDataLink m_link{[this] {
                             if (!m_modified || !m_link.typedOverCurrentRecord())
                                 reset();
                         },
                         [this] { updateRecord(); }};
    void valuePicked(int index);

    bool m_modified = false;
    QString m_shown; // the field's text as reset() showed it
    QList<int> m_values; // fixed values of the items, by index
};

// Gives a data-aware combo box these items (left alone when it already holds
// them) and, only when they changed, binds it to its field again so that it
// shows the field's value; any other control is left alone.
void SetDBComboBoxItems(QWidget *control, const QStringList &texts);
