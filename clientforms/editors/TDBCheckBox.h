#pragma once
#include "TDBControl.h"

#include <QCheckBox>

// A check box bound to a field: ticked when the field holds one of the
// "checked" values (or True for a boolean field). A click writes the first
// "checked" or "unchecked" value into the field at once, the dataset going
// into edit first; a read-only box does not change.
class TDBCheckBox : public QCheckBox, public TDBControl
{
    Q_OBJECT
public:
    explicit TDBCheckBox(QWidget *parent = nullptr);

    Field *field() const override { return m_link.field(); }
    void setField(Field *field) { m_link.setField(field); }
    bool isReadOnlyEdit() const override { return m_link.isReadOnly(m_readOnly); }
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // ";"-separated alternatives; the first one is written. Case is ignored.
    QString valueChecked() const { return m_valueChecked; }
    void setValueChecked(const QString &values);
    QString valueUnchecked() const { return m_valueUnchecked; }
    void setValueUnchecked(const QString &values);

protected:
    void nextCheckState() override;

private:
    void reset() override;
    QVariant valueFor(bool checked) const;

    FieldDataLink m_link{[this] { reset(); }};
    QString m_valueChecked = QStringLiteral("True");
    QString m_valueUnchecked = QStringLiteral("False");
    bool m_readOnly = false;
};
