#include "EventDataText.h"

#include "CommaText.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace gardix::link {

namespace {

// Day number of 1899-12-30, the zero of the date-time scale.
constexpr int zeroDateDay = 693594;
constexpr qint64 msPerDay = 86400000;
// The date-time scale's limits: 0001-01-01 and 9999-12-31.
constexpr double firstDate = -693593.0;
constexpr double lastDate = 2958466.0;

// The items in text order: the record's order without ID, LCurALevel and the
// seal. Writing and reading both walk this one list.
template <class Record, class Visitor>
void visitTextItems(Record &r, Visitor &v)
{
    v(r.SDType);
    v(r.Priority); v(r.D); v(r.T);
    v(r.PCard); v(r.PUser); v(r.PComputer); v(r.Application); v(r.Event); v(r.Status);
    v(r.PObject); v(r.PKey); v(r.CommentType);
    v(r.Comment);
    v(r.PAZoneIn); v(r.PAZoneOut); v(r.PVideo);
    v(r.LUser); v(r.LComputer); v(r.LObject);
    v(r.LKey); v(r.LKeyName); v(r.LKeyType); v(r.PCardType);
    v(r.DFrom); v(r.DTo);
    v(r.PALevel); v(r.PGLevel); v(r.PMaket); v(r.LTabN);
    v(r.LName1); v(r.LName2); v(r.LName3);
    v(r.PGroup); v(r.PFirm); v(r.PDepartment);
    v(r.LGroup); v(r.LFirm); v(r.LDepartment); v(r.LPost);
    v(r.DCreate); v(r.DModify); v(r.DPhoto); v(r.DSound); v(r.DFields); v(r.DDivorce);
    v(r.WeightMin); v(r.WeightMax);
    v(r.LALevel); v(r.LGLevel); v(r.LMaket); v(r.LAZoneIn); v(r.LAZoneOut);
}

// At least four upper-case digits; a negative value as its 32-bit two's
// complement. Written out by hand: a record has some fifty of them, and
// EVIN's text of every event is made of them.
QString hex4(int32_t value)
{
    constexpr char digits[] = "0123456789ABCDEF";
    char text[8];
    auto rest = static_cast<uint32_t>(value);
    int length = 0;
    do {
        text[7 - length++] = digits[rest & 15];
        rest >>= 4;
    } while (rest != 0 || length < 4);
    return QString::fromLatin1(text + 8 - length, length);
}

int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return -1;
}

struct TextWriter
{
    QStringList items;

    void operator()(const uint8_t &kind) { items << QString::number(kind, 16).toUpper(); }
    void operator()(const LeInt32 &value) { items << hex4(value); }
    void operator()(const LeDateTime &moment)
    {
        int day, ms;
        SplitDateTime(moment, day, ms);
        items << hex4(day) << hex4(ms);
    }
    template <int N>
    void operator()(const ShortString<N> &text) { items << text.text(); }
};

struct TextReader
{
    const QStringList &items;
    qsizetype next = 0;
    bool ok = true;

    // The next item as a number of 1 to 8 hexadecimal digits; an item that
    // is no such number reads as 0 (the row stays), a missing one fails.
    uint32_t number()
    {
        if (!ok || next >= items.size()) {
            ok = false;
            return 0;
        }
        const QString &item = items[next++];
        if (item.isEmpty() || item.size() > 8)
            return 0;
        uint32_t value = 0;
        for (QChar c : item) {
            const int digit = hexDigit(c);
            if (digit < 0)
                return 0;
            value = value << 4 | uint32_t(digit);
        }
        return value;
    }

    void operator()(uint8_t &kind)
    {
        const uint32_t value = number();
        kind = value <= 0xFF ? static_cast<uint8_t>(value) : 0;
    }
    void operator()(LeInt32 &value) { value = static_cast<int32_t>(number()); }
    void operator()(LeDateTime &moment)
    {
        const auto day = static_cast<int32_t>(number());
        const auto ms = static_cast<int32_t>(number());
        moment = JoinDateTime(day, ms);
    }
    template <int N>
    void operator()(ShortString<N> &text)
    {
        if (ok && next < items.size())
            text.setText(items[next++]);
        else
            ok = false;
    }
};

// The short-string fields of a record in text order, each as a way to read
// and to replace its text.
struct TextFields
{
    struct Field
    {
        std::function<QString()> get;
        std::function<void(const QString &)> set;
    };
    std::vector<Field> list;

    template <int N>
    void operator()(ShortString<N> &text)
    {
        list.push_back({[&text] { return text.text(); }, [&text](const QString &value) { text.setText(value); }});
    }
    template <class Other>
    void operator()(Other &) {}
};

} // namespace

void SplitDateTime(double moment, int &day, int &ms)
{
    if (!std::isfinite(moment) || moment < firstDate || moment >= lastDate)
        moment = 0;
    const qint64 total = std::llround(moment * double(msPerDay));
    day = int(total / msPerDay) + zeroDateDay;
    ms = int(std::llabs(total % msPerDay));
}

double JoinDateTime(int day, int ms)
{
    // As on the date-time scale, the time of day of a date before 1899-12-30
    // counts away from zero.
    const double days = double(day) - zeroDateDay;
    const double time = double(ms) / double(msPerDay);
    return days < 0 ? days - time : days + time;
}

QString EventDataText(const TEventData &record)
{
    TextWriter writer;
    visitTextItems(record, writer);
    return ToCommaText(writer.items);
}

QString FitEventDataText(const TEventData &record, int maxLength)
{
    QString text = EventDataText(record);
    if (text.size() <= maxLength)
        return text;
    TEventData fitted = record;
    TextFields fields;
    visitTextItems(fitted, fields);
    for (auto field = fields.list.rbegin(); field != fields.list.rend() && text.size() > maxLength; ++field) {
        QString value = field->get();
        while (!value.isEmpty() && text.size() > maxLength) {
            value.chop(std::min<qsizetype>(value.size(), text.size() - maxLength));
            field->set(value);
            text = EventDataText(fitted);
        }
    }
    return text;
}

bool ParseEvInComment(TEventData &record, const QString &text)
{
    const QStringList items = FromCommaText(text);
    TEventData parsed = TEventData::make();
    TextReader reader{items};
    visitTextItems(parsed, reader);
    if (!reader.ok)
        return false;
    record = parsed;
    return true;
}

} // namespace gardix::link
