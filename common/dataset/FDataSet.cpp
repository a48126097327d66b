/*
 * Lets a program supply its own select and find that select's parameters by name. Listing
 * parameters prepares a temporary statement from the expanded text, while their values stay in the
 * dataset. Macro expansion rewrites statement text token by token, using a list that grows
 * whenever an unknown name is looked up.
 */
#include "FDataSet.h"

#include "EFBError.h"
#include "FBStatement.h"

using namespace StatementText;

namespace {

const QString masterPrefix = QStringLiteral("M$S$T$_");

} // namespace

TFDataSet::TFDataSet(QObject *parent) : TFCustomDataSet(parent) {}

// A parameter named like a column could not be told from the column when
// the write and refresh statements take their values from the record.
void TFDataSet::checkParamNames(const FBStatement &select) const
{
    for (int i = 0; i < select.paramCount(); ++i)
        for (int c = 0; c < select.columnCount(); ++c)
            if (select.paramName(i) == select.column(c).name)
                throw EDataSetError("Names of fields can not be used as names of parameters!\r\n"
                                    "Change parameters names and try again.");
}

QList<TFDataSet::Param> TFDataSet::params()
{
    if (!database())
        throw EFBError("Database not assigned");
    if (!transaction())
        throw EFBError("Transaction not assigned");
    // Listing parameters needs a live connection, so asking for them connects the database even
    // before the dataset is opened.
    if (!database()->isConnected())
        database()->attach(database()->params());
    FBStatement select(database(), transaction());
    select.setSQL(expandText(selectSQL()));
    select.prepare();
    checkParamNames(select);
    QList<Param> list;
    // The master's parameters are hidden here because their values come from getMasterValue, not
    // from the program.
    for (int i = 0; i < select.paramCount(); ++i)
        if (!select.paramName(i).contains(masterPrefix))
            list << Param(this, select.paramName(i), select.paramInfo(i));
    return list;
}

TFDataSet::Param TFDataSet::paramByName(const QString &name)
{
    // Each call prepares the select again through params(), so keep the returned Param when
    // setting a value repeatedly.
    for (const Param &param : params())
        if (param.name().compare(name, Qt::CaseInsensitive) == 0)
            return param;
    throw EDataSetError(QStringLiteral("Parameter '%1' not found").arg(name));
}

void TFDataSet::internalOpen()
{
    TFCustomDataSet::internalOpen();
    checkParamNames(*getQSelect());
}

// Without a master the master's parameters read 1.
QVariant TFDataSet::getMasterValue(const QString &fieldName) const
{
    return masterSource() ? TFCustomDataSet::getMasterValue(fieldName) : QVariant(1);
}

void TFDataSet::setUseMacros(bool on)
{
    if (on == m_useMacros)
        return;
    close();
    m_useMacros = on;
}

void TFDataSet::setMacroChar(QChar c)
{
    if (c == m_macroChar)
        return;
    close();
    m_macroChar = c;
}

TFMacro &TFDataSet::macroByName(const QString &name)
{
    for (TFMacro &macro : m_macros)
        if (macro.macroName.compare(name, Qt::CaseInsensitive) == 0)
            return macro;
    // The returned reference points into the list, so adding another macro may invalidate it.
    m_macros << TFMacro{name, QString()};
    return m_macros.last();
}

QString TFDataSet::expandMacros(const QString &text)
{
    AddWordChar(m_macroChar);
    const int d = dialect();
    QString result = text;
    for (Token t = NextToken(result, 0, d); !t.text.isEmpty(); t = NextToken(result, t.end, d)) {
        // A lone macro character has no name after it and stays in the text.
        if (t.text.size() < 2 || t.text[0] != m_macroChar)
            continue;
        const QString value = macroByName(t.text.mid(1)).macroValue;
        result.replace(t.start, t.end - t.start, value);
        // The scan resumes after the inserted value, whose length may differ from the token's.
        // With T set to EVENTS, "from %T" has its token at 5 to 7, and the next search starts at
        // 11.
        t.end = t.start + value.size();
    }
    return result;
}

QString TFDataSet::expandText(const QString &text) const
{
    // Expanding may add an empty macro for an unknown name.
    return m_useMacros ? const_cast<TFDataSet *>(this)->expandMacros(text) : text;
}
