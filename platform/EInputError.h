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
    QString message() const { return m_message; }

private:
    QString m_message;
};
