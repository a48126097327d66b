#pragma once
#include "FCustomDataSet.h"

// A text macro of a query dataset: every token MacroChar + name in its
// statements is replaced by the value when the dataset opens.
struct TFMacro
{
    QString macroName;
    QString macroValue;
    QString displayName() const { return "Macro: " + macroName; }
};

// The query dataset: a select a program writes itself (with an ORDER BY
// whose keys identify a row) and, to edit, its own insert, update, delete
// and refresh statements (TFCustomDataSet's texts). Adds the select's
// parameters, PLAN clauses for the ascending and descending selects, and
// macros expanded into all five statements at open (the texts read back
// as written).
//
//   TFDataSet q;
//   q.setDatabase(&db);
//   q.setSelectSQL("select * from EVENTS where D = :DAY order by D, T, ID");
//   q.paramByName("DAY").setValue(730120);
//   q.open();
class TFDataSet : public TFCustomDataSet
{
    Q_OBJECT
public:
    // One parameter of the select, by name; its value is the dataset's.
    class Param
    {
    public:
        Param(TFDataSet *dataSet, const QString &name, const FBColumn &info)
            : m_dataSet(dataSet), m_name(name), m_info(info) {}
        QString name() const { return m_name; }
        // The type the database expects.
        const FBColumn &info() const { return m_info; }
        QVariant value() const { return m_dataSet->paramValue(m_name); }
        void setValue(const QVariant &value) { m_dataSet->setParamValue(m_name, value); }

    private:
        TFDataSet *m_dataSet;
        QString m_name;
        FBColumn m_info;
    };

    explicit TFDataSet(QObject *parent = nullptr);

    // The select's parameters (without the master's "M$S$T$_" ones), in
    // order; the select is prepared first (macros expanded when on). A
    // parameter named like a column of the select is refused.
    QList<Param> params();
    // Throws EDataSetError for a name the select does not have.
    Param paramByName(const QString &name);

    QString planForAsc() const { return m_planForAsc; }
    void setPlanForAsc(const QString &plan) { m_planForAsc = plan; }
    QString planForDesc() const { return m_planForDesc; }
    void setPlanForDesc(const QString &plan) { m_planForDesc = plan; }

    // Macros; changing UseMacros or MacroChar closes the dataset. A macro
    // value changed while open takes effect at the next open.
    bool useMacros() const { return m_useMacros; }
    void setUseMacros(bool on);
    QChar macroChar() const { return m_macroChar; }
    void setMacroChar(QChar c);
    QList<TFMacro> &macros() { return m_macros; }
    // The macro of that name (ignoring case), added with an empty value when missing.
    TFMacro &macroByName(const QString &name);
    // The text with every macro replaced by its value (a replaced value is
    // not expanded again).
    QString expandMacros(const QString &text);

protected:
    void internalOpen() override;
    SelectPlans selectPlans() override { return {m_planForAsc, m_planForDesc}; }
    QVariant getMasterValue(const QString &fieldName) const override;
    QString expandText(const QString &text) const override;

private:
    void checkParamNames(const FBStatement &select) const;

    QString m_planForAsc, m_planForDesc;
    bool m_useMacros = false;
    QChar m_macroChar = '%';
    QList<TFMacro> m_macros;
};
