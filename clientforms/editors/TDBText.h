#pragma once
#include "TDBControl.h"

#include <QLabel>

// A label that shows a field's text and follows the record. Forms use it as
// a clickable value: a click of the left button, or `click()` from code,
// emits `clicked` while the label is enabled.
class TDBText : public QLabel, public TDBControl
{
    Q_OBJECT
public:
    explicit TDBText(QWidget *parent = nullptr);

    Field *field() const override { return m_link.field(); }
    void setField(Field *field) { m_link.setField(field); }
    bool isReadOnlyEdit() const override { return true; }

public slots:
    void click();

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void reset() override;

    FieldDataLink m_link{[this] { reset(); }};
};
