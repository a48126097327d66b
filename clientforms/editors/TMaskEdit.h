#pragma once
#include <QLineEdit>

// A line edit under one of the stored edit masks (EditMasks.h): the mask
// names what the edit holds (a date, a time, a duration...) and gives the
// line edit its input mask; without a mask it is a plain edit.
class TMaskEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit TMaskEdit(QWidget *parent = nullptr);

    QString editMask() const { return m_editMask; }
    void setEditMask(const QString &mask);

    // The caret's place as a 1-based position in the text.
    int caretPosition() const { return cursorPosition() + 1; }

private:
    QString m_editMask;
};
