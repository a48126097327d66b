#pragma once
// A host of the report library's forms inside the test process: fixed
// answers by request letter, texts, doubles and data packets by name, and
// every request noted ("G:NAME" for a named one, "w:<day>" for planned time).
#include "HostCallback.h"
#include "Win1251.h"

#include <QHash>
#include <QStringList>

#include <functional>

class FormsTestHost
{
public:
    QHash<char, intptr_t> answers;
    QHash<char, QString> texts;
    QHash<char, double> numbers;
    QHash<QString, QByteArray> packets; // by "G" name, or "R", "r", "D"
    std::function<intptr_t(int day)> planned = [](int) { return intptr_t(0); };
    // Layout objects: each a set of answers, walked by "F", "N", "E".
    QList<QHash<char, QVariant>> objects;
    QStringList requests;

    HostCallback callBack() { return HostCallback(&FormsTestHost::answer, reinterpret_cast<intptr_t>(this)); }

    // The callback as an export takes it, with this host as its CallBackInfo.
    static intptr_t answer(void *, uintptr_t lpInfo, intptr_t lParam, intptr_t lpData)
    {
        return reinterpret_cast<FormsTestHost *>(lpData)->reply(char(lParam), lpInfo);
    }

private:
    intptr_t text(const QString &value)
    {
        m_text = toWin1251(value);
        return value.isEmpty() ? 0 : reinterpret_cast<intptr_t>(m_text.constData());
    }

    intptr_t packet(const QString &name)
    {
        m_value = TVarData{};
        m_value.VType = varNull;
        if (packets.contains(name)) {
            m_packet = packets.value(name);
            m_value.VType = varString;
            m_value.VString = m_packet.constData();
        }
        return reinterpret_cast<intptr_t>(&m_value);
    }

    intptr_t reply(char letter, uintptr_t argument)
    {
        if (letter == 'G' || (letter == 'T' && argument)) {
            const QString name = argument ? fromWin1251(QByteArray(reinterpret_cast<const char *>(argument))) : QStringLiteral("0");
            requests << QStringLiteral("%1:%2").arg(QLatin1Char(letter)).arg(name);
            if (letter == 'T')
                return answers.value('T');
            return argument ? packet(name) : 0;
        }
        const bool plannedTime = letter == 'w' && objects.isEmpty();
        requests << (plannedTime ? QStringLiteral("w:%1").arg(argument) : QString(QLatin1Char(letter)));
        if (plannedTime)
            return planned(int(argument));
        if (!objects.isEmpty()) {
            if (letter == 'F') { m_object = 0; return 0; }
            if (letter == 'N') { ++m_object; return 0; }
            if (letter == 'E') return m_object >= objects.size() ? 1 : 0;
            const QVariant value = objects.value(m_object).value(letter);
            if (value.isValid()) {
                if (value.typeId() == QMetaType::QString)
                    return text(value.toString());
                if (value.typeId() == QMetaType::Double) {
                    m_number = value.toDouble();
                    return reinterpret_cast<intptr_t>(&m_number);
                }
                return intptr_t(value.toLongLong());
            }
        }
        if ((letter == 'R' || letter == 'r' || letter == 'D') && packets.contains(QString(QLatin1Char(letter))))
            return packet(QString(QLatin1Char(letter)));
        if (texts.contains(letter))
            return text(texts.value(letter));
        if (numbers.contains(letter)) {
            m_number = numbers.value(letter);
            return reinterpret_cast<intptr_t>(&m_number);
        }
        return answers.value(letter);
    }

    QByteArray m_text, m_packet;
    TVarData m_value{};
    double m_number = 0;
    int m_object = 0;
};
