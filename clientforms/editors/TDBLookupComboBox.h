#pragma once
#include "TDBControl.h"

#include <QComboBox>

// A drop-down list bound to a lookup field: it lists the result values of
// the field's lookup dataset and shows the one whose key the record holds.
// Picking an item writes its key into the record's key fields at once (the
// dataset going into edit first); a read-only list keeps the record's value.
// `droppedDown` and `closedUp` tell of the list opening and closing.
class TDBLookupComboBox : public QComboBox, public TDBControl
{
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget *parent = nullptr);

    Field *field() const override { return m_link.field(); }
    // The lookup dataset is read for the list here and at every drop-down.
    void setField(Field *field);
    bool isReadOnlyEdit() const override { return m_link.isReadOnly(false); }

    void showPopup() override;
    void hidePopup() override;
    // Shows the item of the record's key again.
    void reset() override;

signals:
    void droppedDown();
    void closedUp();

private:
    void fillList();
    void pick(int index);
    QVariant recordKey() const;

    FieldDataLink m_link{[this] { reset(); }};
    bool m_resetting = false;
};
