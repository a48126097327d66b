/*
 * Turns a report's kind number into an exchange mark, and a mark into a text fetched by number
 * through GetStr; a kind outside the three answers, such as ReportLineClosed (-2), ends as an
 * empty string.
 */
#include "LineReports.h"

#include "CommonTexts.h"

namespace {

constexpr int BadAnswerText = 7927, GoodAnswerText = 7928, NoAnswerText = 7929;

} // namespace

TExchangeMark ExchangeMarkOf(qint64 kind)
{
    switch (kind) {
    case ReportBadAnswer: return TExchangeMark::BadAnswer;
    case ReportGoodAnswer: return TExchangeMark::GoodAnswer;
    case ReportNoAnswer: return TExchangeMark::NoAnswer;
    default: return TExchangeMark::None;
    }
}

QString ExchangeMarkText(TExchangeMark mark)
{
    switch (mark) {
    case TExchangeMark::BadAnswer: return GetStr(BadAnswerText);
    case TExchangeMark::GoodAnswer: return GetStr(GoodAnswerText);
    case TExchangeMark::NoAnswer: return GetStr(NoAnswerText);
    case TExchangeMark::None: break;
    }
    return {};
}
