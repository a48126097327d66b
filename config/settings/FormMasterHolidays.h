#pragma once
#include <QDate>
#include <QMessageBox>

#include <memory>

class DataSet;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;

// The holiday dialog over the current HOLIDS row (inserted for a new date or
// positioned on an existing holiday): its name, whether it recurs every year
// and its type. OK stores them and posts; anything else cancels the row.
//
// 29 February does not exist in year 1, where yearly holidays keep their
// day and month; a holiday on that date is kept as a one-off date, so
// "Ежегодный" is unticked and locked for it.
class TFormMasterHolidays
{
public:
    // day: the date shown (a yearly holiday on its day in the calendar's year).
    TFormMasterHolidays(DataSet &holidays, const QDate &day, bool mayEdit);
    ~TFormMasterHolidays();

    // Runs the dialog modally and stores or cancels; true when stored.
    bool Run();
    // Stores (for OK with the properties enabled) or cancels the row.
    bool Finish(QMessageBox::StandardButton answer);

    QMessageBox &Box() { return *m_box; }
    QGroupBox *GroupProperties;
    QLineEdit *EditName;
    QCheckBox *CheckBoxYearly;
    QButtonGroup *RadioGroupType;

private:
    DataSet &m_holidays;
    QDate m_day;
    std::unique_ptr<QMessageBox> m_box;
};
