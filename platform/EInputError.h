#pragma once
#include <QString>

#include <stdexcept>

// A value the operator typed that cannot stand (letters in a number, an
// impossible date or time, a text longer than its column): the message says
// in the operator's words what to change. The common failure handler shows it
// as a mistake to correct, never as a failure of the program.
class EInputError : public std::runtime_error
{
public:
    explicit EInputError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    // The message, after the name of the field it was typed into when known.
    QString message() const
    {
        return m_fieldName.isEmpty() ? m_message : QStringLiteral("Поле «%1»: %2").arg(m_fieldName, m_message);
    }
    QString fieldName() const { return m_fieldName; }
    // The field as the operator knows it (its caption on the form, else its column's).
    void setFieldName(const QString &name) { m_fieldName = name; }

private:
    QString m_message;
    QString m_fieldName;
};
